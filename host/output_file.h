#pragma once

#include <string>

namespace semhost {

// Throws UserError when `path` is an existing regular file (or a link to one) and `force` is not
// set, so that a run refuses before it does any work rather than after. Streams such as
// /dev/stdout or a pipe are not files that could be overwritten.
void refuseToOverwrite(const std::string& path, bool force);

// Writes `bytes` to `path`. A regular file (new, or the target a link names) is written to a
// temporary file beside it and renamed into place: a reader sees the old file or the whole new
// one, never a part. A stream (a character device, a pipe) is written directly. Throws UserError
// when writing or renaming fails, after removing the temporary file; the file is then as it was.
void writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace semhost

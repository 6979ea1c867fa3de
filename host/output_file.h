#pragma once

#include <string>

namespace semhost {

// Throws UserError when `path` exists and `force` is not set, so that a run refuses before it
// does any work rather than after.
void refuseToOverwrite(const std::string& path, bool force);

// Writes `bytes` to a temporary file beside `path` and renames it onto `path`: a reader sees the
// old file or the whole new one, never a part. Throws UserError when writing or renaming fails,
// after removing the temporary file; `path` is then as it was.
void writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace semhost

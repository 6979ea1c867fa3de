#pragma once

#include <string>

namespace fuzz {

// A directory of this fuzz process's own for data files, made on first use in $TMPDIR (or /tmp)
// and removed with its files when the process exits normally.
const std::string& dataDirectory();

// Removes every file in the data directory, so that each input starts from the same state.
void emptyDataDirectory();

// Writes `bytes` as the whole file `path`.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace fuzz

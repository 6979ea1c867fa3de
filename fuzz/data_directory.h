#pragma once

#include <string>

#include "fuzz/fuzz_check.h"
#include "host/common/temp_directory.h"

namespace fuzz {

// This fuzz process's own directory for data files, made on first use in $TMPDIR (or the
// system's temporary directory) and removed with its files when the process exits normally.
inline const semhost::TempDirectory& dataDirectory() {
  static const semhost::TempDirectory directory("vornel-fuzz-");
  return directory;
}

// Writes `bytes` as the whole data file `name`.
inline void writeDataFile(const std::string& name, const std::string& bytes) {
  check(dataDirectory().write(name, bytes), "the fuzz host can write its data files");
}

}  // namespace fuzz

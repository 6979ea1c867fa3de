#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/common/notes.h"

namespace semhost {

// Says what the module does with its data files: a note for each path it has resolved (the
// first time: the path, and whether a file is there), and, after close, whether each file
// changed.
class DataFileWatch {
 public:
  explicit DataFileWatch(const Notes& notes) : notes_(notes) {}

  // A ResolvePath answer; `fitted` is false when the path did not fit the module's buffer.
  void resolved(const std::string& path, bool fitted);
  // One note per file resolved: created, changed, deleted, or unchanged.
  void sayChanges() const;

  // What a file was when looked at: whether it existed, and its bytes' size and checksum.
  struct Look {
    bool exists = false;
    std::uint64_t size = 0;
    std::uint64_t checksum = 0;
    bool operator==(const Look&) const = default;
  };

 private:
  struct Watched {
    std::string path;
    Look before;
  };
  const Notes& notes_;
  std::vector<Watched> files_;
};

}  // namespace semhost

#pragma once

#include <cstdio>
#include <string>

namespace semhost {

// Notes tell the user what the run did that they may not expect: one line each on standard
// error, beginning "semhost: note: ". --quiet silences them; errors are not notes.
class Notes {
 public:
  explicit Notes(bool quiet) : quiet_(quiet) {}
  void say(const std::string& note) const {
    if (!quiet_) std::fprintf(stderr, "semhost: note: %s\n", note.c_str());
  }

 private:
  bool quiet_;
};

}  // namespace semhost

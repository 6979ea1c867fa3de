#pragma once

// semhost, host/common/: what every layer uses. user_error (one line and status 2), notes (lines
// on standard error), strict_number (numbers read whole), number_option (options that take
// numbers, and their one form of error), checked_size (sizes that cannot wrap), temp_directory,
// output_file (outputs written beside, then moved into place), path_kind (what is at a path),
// supervised_child (a command's module code in a child process), and crash_guard (a module's crash
// or an interrupt turned into one line and a status).

#include <stdexcept>
#include <string>

namespace semhost {

// A failure the user can act on: a bad option, an unknown pin or choice, an unreadable input, a
// module that cannot be loaded, an output that exists already. The tool prints the message as
// one line on standard error and exits with status 2, leaving every output file as it was.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A value the user gave, as an error shows it: at most 80 characters, longer ones cut with "...".
inline std::string echoed(const std::string& value) {
  constexpr std::size_t kMostShown = 80;
  return value.size() <= kMostShown ? value : value.substr(0, kMostShown - 3) + "...";
}

}  // namespace semhost

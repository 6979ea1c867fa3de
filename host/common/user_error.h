#pragma once

// semhost, host/common/: what every layer uses. user_error (one line and status 2), notes (lines
// on standard error), strict_number (numbers read whole), number_option (options that take
// numbers, and their one form of error), checked_size (sizes that cannot wrap), temp_directory,
// output_file (outputs written beside, then moved into place), and crash_guard (a module's crash
// or an interrupt turned into one line and a status).

#include <stdexcept>

namespace semhost {

// A failure the user can act on: a bad option, an unknown pin or choice, an unreadable input, a
// module that cannot be loaded, an output that exists already. The tool prints the message as
// one line on standard error and exits with status 2, leaving every output file as it was.
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace semhost

#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

#include "host/module_library.h"

namespace semhost {

// Runs every conformance check on the module and prints one line per check, "PASS", "FAIL" or
// "SKIP" with its name and a one-line reason, then a summary. The random storm uses `seed`, or a
// fresh one when none is given; the seed is printed first so that a run can be repeated.
// Answers the exit status: 0 when no check failed, 1 otherwise.
int runValidate(ModuleLibrary& library, std::optional<std::uint64_t> seed, std::ostream& out);

}  // namespace semhost

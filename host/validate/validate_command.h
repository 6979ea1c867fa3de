#pragma once

#include <ostream>

#include "host/validate/validate_options.h"

namespace semhost {

// semhost validate: runs the chosen conformance checks on the module, each in a process of its
// own unless options.inProcess, and prints one line per check ("PASS", "FAIL", "SKIP" or "WARN",
// its name and a one-line reason), then the summary line "N passed, M failed, K skipped, W
// warnings"; writes the reports that were asked for. Every round's seed is printed so that a
// run can be repeated. With options.list it lists the checks instead. Throws UserError for
// choices that name no check or reports that cannot be written. Answers the exit status: 0 when
// no check failed, 1 otherwise.
int runValidate(const ValidateOptions& options, std::ostream& out);

}  // namespace semhost

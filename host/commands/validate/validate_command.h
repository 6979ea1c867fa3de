#pragma once

// semhost validate, host/commands/validate/: the command (validate_command), its options
// (validate_options) and reports (validate_reports); runner/ runs each check in a process of its
// own and reports a crash; checks/ holds the checks, each file named for the group of checks it
// holds (block-bounds in block_checks.cpp); helpers/ what several checks use.

#include <ostream>

#include "host/commands/validate/validate_options.h"

namespace semhost {

// semhost validate: runs the chosen conformance checks on the module, each in a process of its
// own unless options.inProcess, and prints one line per check ("PASS", "FAIL", "SKIP" or "WARN",
// its name and a one-line reason), then the summary line "N passed, M failed, K skipped, W
// warnings"; writes the reports that were asked for. The checks of the whole library run once,
// the others for every module type (or the one options.moduleIndex names), each type's under a
// header line when the library has several. Every round's seed is printed so that a
// run can be repeated. With options.list it lists the checks instead. Throws UserError for
// choices that name no check or reports that cannot be written. Answers the exit status: 0 when
// no check failed, 1 otherwise.
int runValidate(const ValidateOptions& options, std::ostream& out);

}  // namespace semhost

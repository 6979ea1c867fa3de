#pragma once

// semhost validate's checks, host/commands/validate/checks/: a file per group, each check's
// function named after its id: library_checks, host_record_checks, pin_checks, lifecycle_checks,
// block_checks, output_checks, allocation_checks, speed_checks, storm_checks, request_checks,
// data_file_checks.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/hosting/trace.h"
#include "host/loading/module_library.h"

namespace semhost {

// The outcome of one conformance check, with a one-line reason. A warning names something a
// module may do on purpose but a host developer should know about; it fails nothing.
struct CheckResult {
  enum class Verdict { Pass, Fail, Skip, Warn };
  Verdict verdict = Verdict::Pass;
  std::string reason;
};

inline CheckResult pass(std::string reason) {
  return {CheckResult::Verdict::Pass, std::move(reason)};
}
inline CheckResult fail(std::string reason) {
  return {CheckResult::Verdict::Fail, std::move(reason)};
}
inline CheckResult skip(std::string reason) {
  return {CheckResult::Verdict::Skip, std::move(reason)};
}
inline CheckResult warn(std::string reason) {
  return {CheckResult::Verdict::Warn, std::move(reason)};
}

// What every check is given: the module (loaded by the process the check runs in), the seed of
// its random choices, a scratch directory of its own (empty, removed after the run) in which the
// instances' data file names are resolved, and the run's choices.
struct CheckContext {
  ModuleLibrary& library;
  std::int32_t moduleIndex;  // the module type whose instances the checks make
  std::uint64_t seed;
  std::string scratchDirectory;
  int strictness;                        // 1 quick, 2 the default, 3 long
  std::vector<std::int32_t> blockSizes;  // for the checks that run blocks of every size
  std::vector<double> sampleRates;       // the first is the rate of single-rate checks
  bool bitExact;                         // outputs must keep their bits under every float mode
  // Where a check may keep a line on its last step: should its process die (crash, hang), the
  // line is added to the reason. A check that ends by itself removes it.
  std::string trailFile;
  Trace* trace = nullptr;  // told of every call of the check into the module; none when null
};

// Ends a check with a failure from inside its helpers; the runner gives its message as the reason.
struct CheckFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Check {
  const char* name;     // for --only, --skip and the reports; no spaces
  const char* summary;  // one line: what a PASS proves
  int strictness;       // the lowest --strictness that runs it
  CheckResult (*run)(CheckContext& context);
  const char* formerName = nullptr;  // an older name --only and --skip still accept
  bool limited = false;  // its process gets the limits of resourceLimits (validate_options.h)
  // It judges the library as a whole and runs once, not once per module type.
  bool wholeLibrary = false;
};

// The checks, grouped by theme, in the order they run.
std::vector<Check> libraryChecks();     // library_checks.cpp
std::vector<Check> hostRecordChecks();  // host_record_checks.cpp
std::vector<Check> pinChecks();         // pin_checks.cpp
std::vector<Check> lifecycleChecks();   // lifecycle_checks.cpp
std::vector<Check> blockChecks();       // block_checks.cpp
std::vector<Check> outputChecks();      // output_checks.cpp
std::vector<Check> allocationChecks();  // allocation_checks.cpp
std::vector<Check> speedChecks();       // speed_checks.cpp
std::vector<Check> stormChecks();       // storm_checks.cpp
std::vector<Check> requestChecks();     // request_checks.cpp
std::vector<Check> dataFileChecks();    // data_file_checks.cpp

// Every check in running order.
const std::vector<Check>& allChecks();

}  // namespace semhost

#pragma once

// semhost validate, host/validate/: the command (validate_command.cpp), the checks grouped by
// theme (*_checks.cpp), and their helpers: an instance started as a host starts it
// (check_instance), a block probe that catches stray writes (block_probe), memory use
// (memory_usage) and the report of a crash (crash_report).

#include <cstdint>
#include <string>
#include <vector>

#include "host/module_library.h"

namespace semhost {

// The outcome of one conformance check, with a one-line reason.
struct CheckResult {
  enum class Verdict { Pass, Fail, Skip };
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

// What every check is given: the module, the storm's seed, and a scratch directory (empty, and
// removed after the run) in which the instances' data file names are resolved.
struct CheckContext {
  ModuleLibrary& library;
  std::uint64_t seed;
  std::string scratchDirectory;
};

struct Check {
  const char* name;
  CheckResult (*run)(CheckContext& context);
};

// The checks, grouped by theme, in the order they run.
std::vector<Check> propertyChecks();   // validate_properties.cpp
std::vector<Check> recordChecks();     // validate_record.cpp
std::vector<Check> pinChecks();        // validate_pins.cpp
std::vector<Check> lifecycleChecks();  // validate_lifecycle.cpp
std::vector<Check> processChecks();    // validate_process.cpp
std::vector<Check> stormChecks();      // validate_storm.cpp
std::vector<Check> dataFileChecks();   // validate_data_file.cpp

}  // namespace semhost

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/validate/checks/check.h"

namespace semhost {

// One check's run, as the reports give it.
struct CheckRecord {
  std::string name;
  CheckResult result;
  std::uint32_t round = 1;
  std::uint64_t seed = 0;
  double seconds = 0;  // wall-clock time of the check, its process included
  std::optional<std::int32_t> moduleType =
      std::nullopt;  // the type it judged; none for the whole library
};

// A whole validate run.
struct ValidateRun {
  std::string modulePath;
  std::uint32_t strictness = 2;
  bool isolated = true;
  std::uint32_t timeoutMs = 0;      // of a whole check
  std::uint32_t callTimeoutMs = 0;  // of one call into the module; 0: none
  std::uint32_t rounds = 1;
  std::vector<CheckRecord> records;
  bool severalTypes = false;  // the library has more than one module type
};

// How many records have each verdict.
struct VerdictCounts {
  std::size_t passed = 0, failed = 0, skipped = 0, warnings = 0;
};
VerdictCounts countVerdicts(const std::vector<CheckRecord>& records);

// "N passed, M failed, K skipped, W warnings".
std::string summaryLine(const VerdictCounts& counts);

// The run as one JSON object: the run's settings, every check (name, module type or null for
// the whole library, result, reason, seed, round, seconds) and the counts.
std::string reportJson(const ValidateRun& run);

// The run as JUnit XML: a test suite per round, a test case per check; a FAIL is a failure, a
// SKIP skipped, a WARN a passing case whose system-out holds the warning. In a library of several
// module types, each type's cases are of the class "semhost.validate.module<index>".
std::string reportJunit(const ValidateRun& run);

// Text made safe for XML attributes and character data: markup characters escaped, control
// characters and bytes that are no UTF-8 replaced by '?'.
std::string xmlText(const std::string& text);

}  // namespace semhost

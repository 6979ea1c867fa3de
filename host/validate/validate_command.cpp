/*
 * Runs the gathered checks one after another on one module library, with one seed and one scratch
 * directory shared by them all, and prints a line for each and a total. The crash report is
 * installed before the first check and given each check's name before it runs.
 */
#include "host/validate/validate_command.h"

#include <chrono>
#include <random>

#include "host/temp_directory.h"
#include "host/validate/check.h"
#include "host/validate/crash_report.h"

namespace semhost {

namespace {

std::vector<Check> allChecks() {
  std::vector<Check> checks;
  for (auto group : {&propertyChecks, &recordChecks, &pinChecks, &lifecycleChecks, &processChecks,
                     &stormChecks, &dataFileChecks}) {
    for (const Check& check : group()) checks.push_back(check);
  }
  return checks;
}

// The shift binds tighter than the exclusive or, so the random word is moved up 32 bits before the
// clock is mixed in; the remainder keeps the seed to at most 12 digits.
std::uint64_t freshSeed() {
  std::random_device device;
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return (std::uint64_t{device()} << 32 ^ static_cast<std::uint64_t>(now)) % 1000000000000ull;
}

const char* verdictWord(CheckResult::Verdict verdict) {
  switch (verdict) {
    case CheckResult::Verdict::Pass: return "PASS";
    case CheckResult::Verdict::Fail: return "FAIL";
    case CheckResult::Verdict::Skip: return "SKIP";
  }
  return "";
}

}  // namespace

int runValidate(ModuleLibrary& library, std::optional<std::uint64_t> seed, std::ostream& out) {
  const std::uint64_t stormSeed = seed.value_or(freshSeed());
  out << "semhost validate " << library.path() << " (seed " << stormSeed << "; repeat with --seed "
      << stormSeed << ")\n";
  TempDirectory scratch("semhost-validate-");
  CheckContext context{library, stormSeed, scratch.path()};
  installCrashReport(stormSeed);
  int counts[3] = {0, 0, 0};
  for (const Check& check : allChecks()) {
    setRunningCheck(check.name);
    // Flushed first, so that the lines of finished checks are not lost in the buffer if this check
    // crashes the process.
    out.flush();
    const CheckResult result = check.run(context);
    // The enum's order Pass, Fail, Skip gives the slots 0, 1, 2 that the summary reads; reordering
    // it would mislabel the totals.
    ++counts[static_cast<int>(result.verdict)];
    out << verdictWord(result.verdict) << "  " << check.name << ": " << result.reason << '\n';
  }
  out << counts[0] << " passed, " << counts[1] << " failed, " << counts[2] << " skipped\n";
  // Skips do not count against the module: 3 passed, 0 failed and 2 skipped exits with 0.
  return counts[1] == 0 ? 0 : 1;
}

}  // namespace semhost

/*
 * Collects one CPU time per benchmark while the console report is printed, then prints them sorted
 * by name, each divided by the times of two references. ReportRuns fills results_ and printRatios
 * only reads it, so the table has to be printed after the runs have been reported.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

RatioReporter::RatioReporter(int defaultBlock) : defaultBlock_(defaultBlock) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    // The adjusted time is in the run's own unit; dividing by that unit's count per second and
    // multiplying by 1e9 gives nanoseconds, so 2.5 us becomes 2.5 / 1e6 * 1e9 = 2500.
    const double ns =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    const std::string& args = run.run_name.args;
    results_.push_back({run.run_name.function_name + (args.empty() ? "" : "/" + args), ns});
  }
}

int RatioReporter::blockOf(const std::string& name) const {
  const std::size_t at = name.find("block_");
  // Skips the six characters of "block_"; atoi stops at the first non-digit, so "x/block_64/y"
  // gives 64.
  return at == std::string::npos ? defaultBlock_ : std::atoi(name.c_str() + at + 6);
}

const RatioReporter::Result* RatioReporter::find(const std::string& name) const {
  for (const Result& r : results_) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

void RatioReporter::printRatios() const {
  std::vector<Result> byName = results_;
  std::sort(byName.begin(), byName.end(),
            [](const Result& a, const Result& b) { return a.name < b.name; });
  std::printf("\n%-52s %12s %10s %10s\n", "benchmark", "ns/block", "time/copy", "time/ref");
  for (const Result& r : byName) {
    const std::string block = "/block_" + std::to_string(blockOf(r.name));
    const Result* copy = find("memcpy" + block);
    const Result* reference = find("reference_loop" + block);
    std::printf("%-52s %12.1f", r.name.c_str(), r.cpuTimeNs);
    for (const Result* by : {copy, reference}) {
      if (by == nullptr) {
        std::printf(" %10s", "-");
      } else {
        std::printf(" %10.2f", r.cpuTimeNs / by->cpuTimeNs);
      }
    }
    std::printf("\n");
  }
}

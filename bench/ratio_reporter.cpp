#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <utility>

RatioReporter::RatioReporter(std::string referenceName, double samplesPerIteration)
    : referenceName_(std::move(referenceName)), samplesPerIteration_(samplesPerIteration) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
    if (!median && !single) continue;
    const double ns =
        run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    const std::string& args = run.run_name.args;
    results_.push_back({run.run_name.function_name + (args.empty() ? "" : "/" + args), ns});
  }
}

void RatioReporter::printRatios() const {
  const Result* reference = nullptr;
  for (const Result& r : results_) {
    if (r.name == referenceName_) reference = &r;
  }
  std::vector<Result> byName = results_;
  std::sort(byName.begin(), byName.end(),
            [](const Result& a, const Result& b) { return a.name < b.name; });
  std::printf("\n%-44s %14s %10s\n", "benchmark", "samples/s", "time/ref");
  for (const Result& r : byName) {
    const double perSecond = samplesPerIteration_ / r.cpuTimeNs * 1e9;
    if (reference == nullptr) {
      std::printf("%-44s %14.3e %10s\n", r.name.c_str(), perSecond, "-");
    } else {
      std::printf("%-44s %14.3e %10.2f\n", r.name.c_str(), perSecond,
                  r.cpuTimeNs / reference->cpuTimeNs);
    }
  }
}

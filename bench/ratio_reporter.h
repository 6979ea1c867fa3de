#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The console report, followed by a table of every benchmark's speed against one reference
// benchmark of the same run: samples per second and the ratio of times per block (1.0 is as
// fast as the reference; 2.0 takes twice as long). With repetitions the medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string referenceName, double samplesPerIteration);

  void ReportRuns(const std::vector<Run>& runs) override;
  void printRatios() const;

 private:
  struct Result {
    std::string name;
    double cpuTimeNs;
  };

  std::string referenceName_;
  double samplesPerIteration_;
  std::vector<Result> results_;
};

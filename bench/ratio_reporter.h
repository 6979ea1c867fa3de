#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The console report, followed by a table of every benchmark's time per block against two
// references of the same run over blocks of the same size: a memcpy of the block and the
// reference loop (1.0 is as fast as the reference; 2.0 takes twice as long). A benchmark's block
// size is the N of a "block_N" part of its name, else `defaultBlock`; the references are named
// "memcpy/block_N" and "reference_loop/block_N". With repetitions the medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(int defaultBlock);

  void ReportRuns(const std::vector<Run>& runs) override;
  void printRatios() const;

 private:
  struct Result {
    std::string name;
    double cpuTimeNs;
  };

  int blockOf(const std::string& name) const;
  const Result* find(const std::string& name) const;

  int defaultBlock_;
  std::vector<Result> results_;
};

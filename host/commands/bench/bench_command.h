#pragma once

// semhost bench, host/commands/bench/: the command (bench_command), its options (bench_options),
// the measured rounds of the module beside a plain copy (benchmark) and the figures' JSON
// (bench_json).

#include <ostream>
#include <string>

#include "host/commands/bench/benchmark.h"
#include "host/common/module_options.h"
#include "host/common/output_file.h"

namespace semhost {

// What `semhost bench` was asked to do; see the tool's --help for the meaning of each option.
struct BenchOptions {
  std::string modulePath;
  BenchSettings settings;
  bool json = false;
  TraceChoice trace;
  bool force = false;  // replace a --trace file that exists
};

// Measures the module's cost per block for each clock pattern (see runBenchmark) and prints it
// as a table with a line of what was run and what the columns mean, or as one JSON object.
// --trace goes to `traceFile`, the output made for it (null: standard error or no trace).
// Throws UserError for settings out of range and for modules that cannot be loaded or run. Tells
// CrashGuard what it is doing, for a tool that installed it. Answers the exit status: 0.
int runBench(const BenchOptions& options, OutputFile* traceFile, std::ostream& out);

}  // namespace semhost

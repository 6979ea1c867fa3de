/*
 * Declares the command line of `semhost bench`: what shapes the measurement lands in the nested
 * BenchSettings, while the module path, json, trace and force stay in BenchOptions itself. The
 * bindings and lambdas refer to `o`, so the caller's struct must outlive the parse.
 */
#include "host/commands/bench/bench_options.h"

#include <string>

#include "host/common/module_options.h"
#include "host/common/number_option.h"

namespace semhost {

void addBenchOptions(CLI::App& bench, BenchOptions& o) {
  bench.add_option("MODULE", o.modulePath, "Path of the module library")->required();
  addModuleOptions(bench, o.settings.module);
  bench.add_option("--set", o.settings.settings,
                   "Start a pin at this value in place of its default: PIN=VALUE, as apply's");
  addAtOption(bench, o.settings.changes,
              "Change a pin during each measured round: SECONDS PIN=VALUE, from the round's "
              "start; the block is split at that sample, as apply's (repeatable)");
  // Left out, the optional stays unset and defaultClockPin chooses the input, so a name is stored
  // only when the user gives one.
  bench.add_option("--clock-pin", o.settings.clockPin,
                   "The audio input that gets the clock patterns (default: \"Next\" where the "
                   "module has one, else its second audio input); the others get noise");
  addNumberOption(
      bench, "--rate",
      "Sample rate in Hz, given to the module and behind the share of real time; above 0 "
      "and at most 10 MHz (default 44100)",
      [&o](const std::string& t) { o.settings.sampleRate = finiteNumberOption("--rate", t); });
  addNumberOption(bench, "--block", "Samples per block, 1 to 1048576 (default 1024)",
                  [&o](const std::string& t) { o.settings.blockSize = blockSizeOption(t); });
  // The time covers module and plain copy together for one pattern: with the four clock patterns
  // the default of 1 gives about 4 seconds of measuring, and a module without audio inputs about
  // 1.
  addNumberOption(
      bench, "--seconds", "Measuring time of each pattern, above 0 and at most 3600 (default 1)",
      [&o](const std::string& t) { o.settings.seconds = finiteNumberOption("--seconds", t); });
  bench.add_flag("--json", o.json, "Print one JSON object instead of the table");
  addTraceOptions(bench, o.trace, "a file that exists is replaced only with --force");
  bench.add_flag("--force", o.force, "Replace a --trace file that exists");
}

}  // namespace semhost

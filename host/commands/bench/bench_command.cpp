/*
 * Runs the bench command from checked settings to printed figures. runBench() refuses settings out
 * of range, loads the module, opens the trace and hands all three to runBenchmark(), then writes
 * the result as JSON or as a table. The number helpers serve the table alone: measured figures are
 * rounded for reading, while the rate and the seconds are echoed exactly.
 */
#include "host/commands/bench/bench_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iomanip>

#include "host/commands/bench/bench_json.h"
#include "host/common/crash_guard.h"
#include "host/common/user_error.h"
#include "host/hosting/trace_output.h"
#include "host/loading/module_file.h"
#include "host/loading/module_library.h"

namespace semhost {

namespace {

constexpr double kHighestRate = 10e6;
constexpr double kLongestSeconds = 3600.0;

void checkSettings(const BenchSettings& s) {
  // The range is tested inside a negation so that NaN, for which both comparisons are false, is
  // refused as well.
  if (!(s.sampleRate > 0.0 && s.sampleRate <= kHighestRate)) {
    throw UserError("--rate must be a sample rate above 0 and at most 10000000 (10 MHz)");
  }
  if (!(s.seconds > 0.0 && s.seconds <= kLongestSeconds)) {
    throw UserError("--seconds must be above 0 and at most 3600");
  }
}

// `value` with three significant digits, in fixed notation (no exponent).
std::string threeDigits(double value) {
  int decimals = 0;
  if (std::isfinite(value) && value > 0.0) {
    // The power of ten of the leading digit decides the decimals: 0.0123 has power -2, so 4
    // decimals give "0.0123"; 12345 has power 4, and the clamp turns -2 into 0, so the whole part
    // keeps all its digits. Zero and values that are not finite skip this, as log10 has no usable
    // answer for them.
    decimals = std::clamp(2 - static_cast<int>(std::floor(std::log10(value))), 0, 12);
  }
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return std::string(text, end.ec == std::errc() ? end.ptr : text);
}

// `value` in the shortest text that reads back as it.
std::string shortest(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value);
  return std::string(text, end.ec == std::errc() ? end.ptr : text);
}

void printTable(const BenchSettings& settings, const BenchResult& result, std::ostream& out) {
  out << result.moduleName << " on " << thisBuildsKind().describe() << ": "
      << (result.clockPin ? "\"" + *result.clockPin + "\" clocked, the other audio inputs noise"
                          : std::string("no audio input, so no clock patterns"))
      << "; block size " << settings.blockSize << ", " << shortest(settings.sampleRate) << " Hz, "
      << shortest(settings.seconds) << " s" << (result.clockPin ? " per pattern" : "") << '\n';
  out << std::left << std::setw(25) << "Pattern" << std::right << std::setw(10) << "ns/sample"
      << std::setw(12) << "ns/block" << std::setw(16) << "copy ns/sample" << std::setw(9)
      << "x copy" << std::setw(12) << "real time" << '\n';
  for (const auto& c : result.costs) {
    // The last figure is padded to 11 columns, not 12, because its percent sign fills the twelfth
    // under the heading. Without a clock pin the pattern's name would mislead, so the row says
    // "every block".
    out << std::left << std::setw(25) << (result.clockPin ? patternName(c.pattern) : "every block")
        << std::right << std::setw(10) << threeDigits(c.nsPerSample) << std::setw(12)
        << threeDigits(c.nsPerBlock) << std::setw(16) << threeDigits(c.copyNsPerSample)
        << std::setw(9) << threeDigits(c.timesCopy) << std::setw(11)
        << threeDigits(c.realTimeShare * 100.0) << "%\n";
  }
  out << "ns: wall time of the process routine; copy: a plain copy of "
      << (result.clockPin ? "\"" + *result.clockPin + "\"" : std::string("a block"))
      << " into every audio output over the same buffers, in the same run\n"
      << "real time: the share of one core that processing at " << shortest(settings.sampleRate)
      << " Hz takes\n";
}

}  // namespace

int runBench(const BenchOptions& options, OutputFile* traceFile, std::ostream& out) {
  // Checked before loading, so that a bad rate or time fails without any of the module's code
  // being run.
  checkSettings(options.settings);
  auto library = loadModule(options.modulePath);
  TraceOutput trace(options.trace, traceFile);
  CrashGuard::during("while the bench ran it");
  const BenchResult result = runBenchmark(*library, options.settings, trace.trace());
  if (options.json) {
    out << benchJson(options.modulePath, options.settings, result) << '\n';
  } else {
    printTable(options.settings, result, out);
  }
  return 0;
}

}  // namespace semhost

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "abi/pin_description.h"
#include "host/common/module_options.h"
#include "host/hosting/trace.h"
#include "host/loading/module_library.h"

namespace semhost {

// The signals bench gives the clock input, each a pattern of 0.0 and 1.0 samples in which every
// step from 0.0 to 1.0 is a rising edge. They are laid out by sample index, so that they mean the
// same at every rate and on every build.
enum class ClockPattern {
  NoEdges,     // 0.0 throughout
  Clock,       // 1.0 at every 64th sample
  EveryOther,  // 1.0 and 0.0 in turn: an edge every other sample
  Random,      // 1.0 or 0.0 at random, each half the time, from a fixed seed
};
inline constexpr ClockPattern kClockPatterns[] = {ClockPattern::NoEdges, ClockPattern::Clock,
                                                  ClockPattern::EveryOther, ClockPattern::Random};
// What a module without audio inputs is measured with: no clock input, nothing to fill.
inline constexpr ClockPattern kNoClockInput = ClockPattern::NoEdges;
const char* patternName(ClockPattern pattern);

struct BenchSettings {
  ModuleChoice module;
  std::vector<std::string> settings;    // "PIN=VALUE": start values in place of the defaults
  std::vector<std::string> changes;     // --at: "SECONDS", "PIN=VALUE" pairs
  std::optional<std::string> clockPin;  // unset: defaultClockPin
  double sampleRate = 44100.0;
  std::int32_t blockSize = 1024;
  double seconds = 1.0;  // measuring time of each pattern, the module's and the copy's together
};

// What one pattern cost, in nanoseconds of wall time on this machine.
struct PatternCost {
  ClockPattern pattern;
  double nsPerSample;      // the module's process routine, per sample of a block
  double nsPerBlock;       // the same per block of the chosen size
  double copyNsPerSample;  // a plain copy over the same buffers, in the same run
  double timesCopy;        // nsPerSample / copyNsPerSample
  double realTimeShare;    // the share of one core that processing at the chosen rate takes
};

struct BenchResult {
  std::string moduleName;               // its properties' name
  std::optional<std::string> clockPin;  // unset for a module without audio inputs
  std::vector<PatternCost> costs;       // in the order of kClockPatterns, or one without a clock
};

// The audio input that bench clocks when none is named: "Next" where the module has an audio
// input of that name, else its second audio input, else its only one; none for a module without
// audio inputs (a generator).
std::optional<std::int32_t> defaultClockPin(const std::vector<vornel::PinDescription>& pins);

// Runs one instance of the module, started as the host starts it (every audio input announced as
// streaming, the other pins at their --set values or declared defaults; its data files resolve
// in a temporary directory removed afterwards), through blocks of each pattern on the clock
// input while the other audio inputs carry noise; a module without audio inputs runs once, with
// no pattern. The --at changes come in every round of the module, counted from its start (the
// block that holds one split there, as the render splits it; a round holds all of them). The
// module's time per block is measured in rounds that take turns with rounds of the plain copy (the
// clock input's block copied into every audio output, into a scratch buffer when there is none);
// each figure is the median of its rounds. The block offsets walk through buffers of at least 4096
// samples, so that the clock patterns are not one block repeated. Every call is told to `trace`
// (none when null), whose process lines are few. Throws UserError for an unknown --clock-pin, or a
// module that will not run.
BenchResult runBenchmark(ModuleLibrary& library, const BenchSettings& settings,
                         Trace* trace = nullptr);

}  // namespace semhost

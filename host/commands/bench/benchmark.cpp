/*
 * Measures what a module's process routine costs beside a plain memory copy. runBenchmark() starts
 * one instance, fills its inputs and calls measure() for each clock pattern, or once when there is
 * no clock input. measure() first finds how many blocks make a round, then alternates rounds of
 * both steps and takes medians. Both steps work through the same BenchBuffers, each with its own
 * walk over the offsets, so the copy meets the same block size and memory as the module.
 */
#include "host/commands/bench/benchmark.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "host/common/temp_directory.h"
#include "host/common/user_error.h"
#include "host/hosting/generators.h"
#include "host/hosting/module_host.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/pin_changes.h"
#include "host/hosting/pin_values.h"
#include "host/hosting/render.h"
#include "host/hosting/startup.h"

namespace semhost {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int32_t kLeastStretch = 4096;  // samples the block offsets walk through
constexpr std::int32_t kClockPeriod = 64;
constexpr int kRoundsPerPattern = 16;
// Keeps the median meaningful when a few rounds already use up the time, as when late changes make
// the module's rounds long.
constexpr int kLeastRounds = 3;
constexpr double kLongestRound = 3600.0;  // seconds of audio: the latest time of a change

// splitmix64: the same sequence on every build.
class RandomBits {
 public:
  // The state moves on by a fixed odd constant and the shifts and multiplications mix a copy of
  // it, so the output never feeds back into the sequence.
  std::uint64_t next() {
    std::uint64_t z = state_ += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_ = 1;
};

void fillPattern(ClockPattern pattern, float* samples, std::int32_t count) {
  // Made anew on each call, so the random pattern starts from the same state in every run and
  // results can be compared.
  RandomBits random;
  for (std::int32_t i = 0; i < count; ++i) {
    bool high = false;
    switch (pattern) {
      case ClockPattern::NoEdges: high = false; break;
      case ClockPattern::Clock: high = i % kClockPeriod == 0; break;
      case ClockPattern::EveryOther: high = i % 2 == 0; break;
      // The top bit of each number decides the sample.
      case ClockPattern::Random: high = (random.next() >> 63) != 0; break;
    }
    samples[i] = high ? 1.0f : 0.0f;
  }
}

// The block offsets of a stretch of buffer, in turn.
class BlockWalk {
 public:
  BlockWalk(std::int32_t block, std::int32_t stretch) : block_(block), stretch_(stretch) {}
  // Answers the current offset and steps to the next, going back to 0 when no further block starts
  // inside the stretch: blocks of 1024 in 4096 give 0, 1024, 2048, 3072, 0. The stretch must be a
  // multiple of the block, or the last block would run past its end.
  std::int32_t next() {
    const std::int32_t offset = offset_;
    offset_ = offset_ + block_ < stretch_ ? offset_ + block_ : 0;
    return offset;
  }

 private:
  std::int32_t block_, stretch_, offset_ = 0;
};

// Seconds that a round of `blocks` runs of `step` takes (its start not timed).
template <typename Step>
double secondsFor(Step& step, std::int64_t blocks) {
  // Kept outside the timed span so that resetting the pin changes does not count as processing.
  step.startRound();
  const auto start = Clock::now();
  for (std::int64_t i = 0; i < blocks; ++i) step.block();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The number of blocks, a power of two, that takes at least `seconds` (this is the warm-up too).
template <typename Step>
std::int64_t blocksPerRound(Step& step, double seconds) {
  // Doubles until a round is long enough: if 64 blocks take 50 ms of a wanted 62.5 ms, 128 are
  // tried next. The cap of 2^40 ends the doubling for a step too quick to ever reach the time.
  std::int64_t blocks = 1;
  while (secondsFor(step, blocks) < seconds && blocks < (std::int64_t{1} << 40)) blocks *= 2;
  return blocks;
}

// Takes its own copy because it sorts. The list must not be empty; for an even count the middle
// two are averaged, so 1, 2, 3 and 10 give 2.5. One round disturbed by other work on the machine
// hardly moves it.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The buffers of a started instance and the two steps that are timed over them.
class BenchBuffers {
 public:
  // `clockPin` unset: the copy's source is a buffer of zeros of its own. `changes` come in every
  // round of the module, counted from its start.
  BenchBuffers(ModuleHost& host, std::optional<std::int32_t> clockPin, std::int32_t block,
               std::int32_t stretch, const std::vector<PinChange>& changes)
      : splitter_(host, changes, true),
        changes_(changes),
        source_(clockPin ? 0 : static_cast<std::size_t>(stretch), 0.0f),
        clock_(clockPin ? host.buffer(*clockPin) : source_.data()),
        block_(block),
        moduleWalk_(block, stretch),
        copyWalk_(block, stretch) {
    for (std::size_t i = 0; i < host.pins().size(); ++i) {
      if (isAudioOutput(host.pins()[i]))
        outputs_.push_back(host.buffer(static_cast<std::int32_t>(i)));
    }
    // A module without audio outputs still needs a target for the copy, or the copy's time would
    // be that of an empty loop and the ratio to it would mean nothing.
    if (outputs_.empty()) {
      scratch_.assign(static_cast<std::size_t>(stretch), 0.0f);
      outputs_.push_back(scratch_.data());
    }
  }
  // With a clock pin this is the host's own input buffer, so a pattern written here is what the
  // module reads in the next round.
  float* clock() const { return clock_; }
  // The fewest blocks of a round in which every change falls.
  std::int64_t blocksHoldingChanges() const {
    // Relies on the changes being in sample order, the last one latest. A change at sample 44100
    // with blocks of 1024 falls in block 43, so 44 blocks are needed.
    return changes_.empty() ? 1 : changes_.back().sample / block_ + 1;
  }

  // Brings the changes back for the new round. The offset walk is left where it was, so rounds
  // need not begin at the start of the buffer.
  void startRound() {
    splitter_.restart();
    roundSample_ = 0;
  }
  void processBlock() {
    // The position in the round and the offset in the buffer are passed apart: the first grows
    // through the round and decides when changes fall, the second wraps around.
    splitter_.run(roundSample_, block_, moduleWalk_.next());
    roundSample_ += block_;
  }
  void copyBlock() {
    const std::int32_t offset = copyWalk_.next();
    for (float* out : outputs_) {
      std::memcpy(out + offset, clock_ + offset, static_cast<std::size_t>(block_) * sizeof(float));
    }
  }

 private:
  BlockSplitter splitter_;  // the module asleep is processed all the same: its cost is measured
  // A reference, not a copy: the caller's list has to outlive this object.
  const std::vector<PinChange>& changes_;
  std::int64_t roundSample_ = 0;
  std::vector<float> source_;
  float* clock_;
  std::int32_t block_;
  BlockWalk moduleWalk_, copyWalk_;
  std::vector<float*> outputs_;
  std::vector<float> scratch_;
};

// The timed steps: a block of the module, a block of the plain copy.
struct ModuleStep {
  BenchBuffers& buffers;
  void startRound() { buffers.startRound(); }
  void block() { buffers.processBlock(); }
};
struct CopyStep {
  BenchBuffers& buffers;
  // The copy has no pin changes to bring back.
  void startRound() {}
  void block() { buffers.copyBlock(); }
};

PatternCost measure(ClockPattern pattern, BenchBuffers& buffers, ModuleHost& host,
                    const BenchSettings& settings) {
  // For 1 s of measuring a round aims at 62.5 ms. Each pass of the loop below spends a module
  // round and a copy round, so about eight passes at most fit in the time.
  const double round = settings.seconds / kRoundsPerPattern;
  ModuleStep processBlock{buffers};
  CopyStep copyBlock{buffers};
  // The times of these trial rounds are dropped and just the counts kept. The module's count is
  // raised where needed so that each round reaches its last change.
  const std::int64_t moduleBlocks =
      std::max(blocksPerRound(processBlock, round), buffers.blocksHoldingChanges());
  const std::int64_t copyBlocks = blocksPerRound(copyBlock, round);
  const double samplesPerBlock = settings.blockSize;
  std::vector<double> moduleNs, copyNs;
  double spent = 0.0;
  while (spent < settings.seconds || moduleNs.size() < kLeastRounds) {
    const double moduleSeconds = secondsFor(processBlock, moduleBlocks);
    const double copySeconds = secondsFor(copyBlock, copyBlocks);
    // Seconds over all samples of the round: 0.0625 s for 64 blocks of 1024 samples is about 954
    // ns per sample.
    moduleNs.push_back(moduleSeconds * 1e9 / (static_cast<double>(moduleBlocks) * samplesPerBlock));
    copyNs.push_back(copySeconds * 1e9 / (static_cast<double>(copyBlocks) * samplesPerBlock));
    spent += moduleSeconds + copySeconds;
    host.clearRequests();  // a module that asks the host in every block holds no memory here
  }
  PatternCost cost{pattern, median(moduleNs), 0.0, median(copyNs), 0.0, 0.0};
  // The other figures follow from the two medians: 50 ns per sample is 51200 ns per block of 1024,
  // and at 44100 Hz a share of 0.0022 of real time.
  cost.nsPerBlock = cost.nsPerSample * samplesPerBlock;
  cost.timesCopy = cost.nsPerSample / cost.copyNsPerSample;
  cost.realTimeShare = cost.nsPerSample * 1e-9 * settings.sampleRate;
  return cost;
}

// Rounds the least stretch up to whole blocks: a block of 1000 gives 5000, and a block of 8192 is
// one stretch by itself. The block size must be above 0, since it divides.
std::int32_t stretchFor(std::int32_t block) {
  return block * ((kLeastStretch + block - 1) / block);
}

void fillNoise(ModuleHost& host, std::optional<std::int32_t> clockPin, std::int32_t stretch,
               double rate) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto pin = static_cast<std::int32_t>(i);
    // The clock input is skipped here because fillPattern() writes it before each measurement. The
    // noise is written once and then heard again on every trip through the stretch.
    if (!isAudioInput(host.pins()[i]) || clockPin == pin) continue;
    const Generator noise{Generator::Kind::Noise, static_cast<double>(pin + 1)};
    GeneratorSignal(noise, stretch, rate).fill(host.buffer(pin), 0, stretch);
  }
}

}  // namespace

const char* patternName(ClockPattern pattern) {
  switch (pattern) {
    case ClockPattern::NoEdges: return "no edges";
    case ClockPattern::Clock: return "clock every 64 samples";
    case ClockPattern::EveryOther: return "edge every other sample";
    case ClockPattern::Random: return "random clock";
  }
  // Reached just for a value outside the enum.
  return "";
}

std::optional<std::int32_t> defaultClockPin(const std::vector<vornel::PinDescription>& pins) {
  std::vector<std::int32_t> inputs;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (!isAudioInput(pins[i])) continue;
    // Returns at once, so an input of this name wins wherever it stands. Otherwise the choice goes
    // by order among audio inputs: with inputs at pins 0, 3 and 5, pin 3 is taken.
    if (textOrEmpty(pins[i].name) == "Next") return static_cast<std::int32_t>(i);
    inputs.push_back(static_cast<std::int32_t>(i));
  }
  if (inputs.empty()) return std::nullopt;
  return inputs.size() >= 2 ? inputs[1] : inputs[0];
}

BenchResult runBenchmark(ModuleLibrary& library, const BenchSettings& settings, Trace* trace) {
  const ModuleInfo info =
      readModuleInfo(library, settings.module.moduleIndex, settings.module.pinCount, trace);
  const std::optional<std::int32_t> clockPin =
      settings.clockPin ? pinByName(info.table, *settings.clockPin, PinKind::AudioInput)
                        : defaultClockPin(info.table.pins());
  // Start values and changes are resolved against the pin table before the instance is made, so a
  // mistake in them ends the run early.
  const auto chosen = assignedValues(info.table, settings.settings, "--set");
  const std::vector<PinChange> changes = pinChanges(
      settings.changes, info.table, settings.sampleRate,
      sampleAt(kLongestRound, settings.sampleRate, "3600 s"), "the longest round (3600 s)");
  const std::int32_t stretch = stretchFor(settings.blockSize);
  // Declared before the host so that it is destroyed after it: the directory exists for as long as
  // the instance might use it.
  const TempDirectory dataDirectory("semhost-bench-");
  HostOptions options;
  options.pinCount = settings.module.pinCount;
  options.dataDirectory = dataDirectory.path();
  // The capacity is the whole stretch, while start() is told the block size: the module is given
  // one block at a time, at moving offsets in larger buffers.
  options.bufferCapacity = stretch;
  options.trace = trace;
  ModuleHost host(library, options);
  makeForCommand(host, library.path(), settings.module.moduleIndex);
  host.start(static_cast<float>(settings.sampleRate), settings.blockSize);
  announcePins(host, chosen, {});
  fillNoise(host, clockPin, stretch, settings.sampleRate);
  BenchBuffers buffers(host, clockPin, settings.blockSize, stretch, changes);
  BenchResult result{info.name, std::nullopt, {}};
  if (!clockPin) {
    result.costs.push_back(measure(kNoClockInput, buffers, host, settings));
  } else {
    result.clockPin = textOrEmpty(info.table.pins()[*clockPin].name);
    // One instance goes through all patterns in turn, so whatever state a pattern leaves in the
    // module is there when the next begins. The buffer is refilled between measurements, outside
    // the timed rounds.
    for (const ClockPattern pattern : kClockPatterns) {
      fillPattern(pattern, buffers.clock(), stretch);
      result.costs.push_back(measure(pattern, buffers, host, settings));
    }
  }
  host.close();
  return result;
}

}  // namespace semhost

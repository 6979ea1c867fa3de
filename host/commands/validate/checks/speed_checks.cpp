// The process routine's time per sample against a plain copy of the same buffers, both measured
// in this run on this machine, so that the ratio means the same on every build.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"

namespace semhost {

namespace {

using vornel::PinDirection;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBlock = 1024;
// Many short batches: on a busy machine most run without being descheduled, and the fastest of
// them is the cost itself, where a few long batches would each include other processes' turns.
constexpr int kTrials = 41;
constexpr auto kMinimumBatch = std::chrono::microseconds(250);
constexpr double kSlowestRatio = 100.0;

template <class RunBlock>
Clock::duration timeBatch(RunBlock&& runBlock, std::int64_t blocks) {
  const auto start = Clock::now();
  for (std::int64_t i = 0; i < blocks; ++i) runBlock();
  return Clock::now() - start;
}

// The blocks of `runBlock` in a batch: 1, 2, 4 ... until one lasts the minimum time, so that
// reading the clock costs nothing noticeable.
template <class RunBlock>
std::int64_t batchLength(RunBlock&& runBlock) {
  std::int64_t blocks = 1;
  while (timeBatch(runBlock, blocks) < kMinimumBatch) blocks *= 2;
  return blocks;
}

double nanosecondsPerSample(Clock::duration batch, std::int64_t blocks) {
  return std::chrono::duration<double, std::nano>(batch).count() /
         static_cast<double>(blocks * kBlock);
}

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

CheckResult processSpeed(CheckContext& context) {
  auto host = startInstance(context, {.blockSize = kBlock, .bufferCapacity = kBlock});
  const auto inputs = audioPins(*host, PinDirection::Input);
  const auto outputs = audioPins(*host, PinDirection::Output);
  if (inputs.empty() || outputs.empty()) {
    return skip("the module has no audio input or no audio output to copy between");
  }
  announceStreamingInputs(*host);
  TestSignal signal(context.seed);
  for (std::int32_t pin : inputs) signal.fill(host->buffer(pin), kBlock);
  const auto runModule = [&] { host->process(0, kBlock); };
  const auto copyBuffers = [&] {
    for (std::size_t o = 0; o < outputs.size(); ++o) {
      std::memcpy(host->buffer(outputs[o]), host->buffer(inputs[o % inputs.size()]),
                  kBlock * sizeof(float));
    }
  };
  // The fastest of interleaved batches: the least disturbed by whatever else the machine runs.
  const std::int64_t moduleBlocks = batchLength(runModule);
  const std::int64_t copyBlocks = batchLength(copyBuffers);
  auto moduleBatch = Clock::duration::max(), copyBatch = Clock::duration::max();
  for (int trial = 0; trial < kTrials; ++trial) {
    moduleBatch = std::min(moduleBatch, timeBatch(runModule, moduleBlocks));
    copyBatch = std::min(copyBatch, timeBatch(copyBuffers, copyBlocks));
    host->clearRequests();
  }
  const double moduleTime = nanosecondsPerSample(moduleBatch, moduleBlocks);
  const double copyTime = nanosecondsPerSample(copyBatch, copyBlocks);
  const double ratio = moduleTime / copyTime;
  const std::string measured = number(moduleTime) + " ns per sample, " + number(ratio) +
                               " times a plain copy of the same buffers (" + number(copyTime) +
                               " ns per sample), blocks of " + std::to_string(kBlock);
  if (ratio > kSlowestRatio) return warn(measured + ": more than 100 times slower than the copy");
  return pass(measured);
}

}  // namespace

std::vector<Check> speedChecks() {
  return {{"process-speed",
           "the process routine takes at most a hundred times as long per sample as a plain copy "
           "of the same buffers in the same run (a WARN when slower)",
           2, &processSpeed}};
}

}  // namespace semhost

// RampGenerator.sem: a generator without audio inputs, with two outputs, that asks to sleep once
// its outputs have settled. Every pin names a variable.
//
//   0 Steps     32-bit value (8), read as signed, default 100     parameter
//   1 Level     32-bit float (6), default 0.25                     parameter
//   2 Ramp      audio output: Ramp[n] = float(min(n, S)) / float(S), S = Steps (1 when Steps < 1)
//   3 Constant  audio output: Constant[n] = Level
//
// n counts the samples processed since open or since the last change of Steps, whichever came
// later. While Ramp rises the module runs one routine; at the sample where n reaches S it
// installs another (request 22), which writes the final values, and reports Ramp as a one-off
// change. It asks to sleep (request 10) at the end of the first process call after which it has
// written at least one block size (command 3) of samples at the final values (Ramp 1 and Level)
// since the last event; a host then makes no process calls until its next event, and every
// sample of the buffers already holds the final values. A change of Steps reports Ramp
// streaming and starts it again; a change of Level reports Constant as a one-off change.
#include <cstdint>

#include "tests/host/test_modules/test_module.h"

namespace {

using vornel::PinState;

constexpr std::int32_t kSteps = 0, kLevel = 1, kRamp = 2, kConstant = 3;

struct RampGenerator {
  test_modules::HostLink link;
  std::int32_t steps = 100;
  float level = 0.25f;
  float* ramp = nullptr;
  float* constant = nullptr;
  std::int32_t blockSize = 1024;
  std::int64_t position = 0;  // n
  std::int64_t settled = 0;   // samples written at the final values since the last event
  bool opened = false;        // routines are installed from open on

  bool describe(std::int32_t index, vornel::PinDescription* d);
  void open();
  void setBlockSize(std::int32_t size) { blockSize = size; }
  void onPinState(std::int32_t entry, PinState state);
  void restart();
  std::int32_t rampLength() const { return steps < 1 ? 1 : steps; }
};

RampGenerator& of(void* instance) { return *static_cast<RampGenerator*>(instance); }

void SEM_CALL holding(void* instance, std::int32_t offset, std::int32_t count) {
  RampGenerator& g = of(instance);
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if (g.ramp != nullptr) g.ramp[i] = 1.0f;
    if (g.constant != nullptr) g.constant[i] = g.level;
  }
  g.settled += count;
  if (g.settled >= g.blockSize) g.link.ask(vornel::HostRequest::Suspend);
}

void SEM_CALL rising(void* instance, std::int32_t offset, std::int32_t count) {
  RampGenerator& g = of(instance);
  const std::int32_t length = g.rampLength();
  std::int32_t i = offset;
  for (; i < offset + count && g.position < length; ++i, ++g.position) {
    if (g.ramp != nullptr) g.ramp[i] = static_cast<float>(g.position) / static_cast<float>(length);
    if (g.constant != nullptr) g.constant[i] = g.level;
  }
  if (g.position < length) return;
  g.link.install(&holding);
  g.link.reportState(kRamp, PinState::OneOff);
  holding(instance, i, offset + count - i);
}

void RampGenerator::restart() {
  position = 0;
  settled = 0;
  if (opened) link.install(&rising);
}

void RampGenerator::open() {
  opened = true;
  restart();
}

void RampGenerator::onPinState(std::int32_t entry, PinState) {
  settled = 0;
  if (entry == kSteps) {
    restart();
    link.reportState(kRamp, PinState::Streaming);
  } else if (entry == kLevel) {
    link.reportState(kConstant, PinState::OneOff);
  }
}

bool RampGenerator::describe(std::int32_t index, vornel::PinDescription* d) {
  switch (index) {
    case 0: *d = {&steps, 3, 8, "Steps", "100", nullptr, 0, 0}; return true;
    case 1: *d = {&level, 3, 6, "Level", "0.25", nullptr, 0, 0}; return true;
    case 2: *d = {&ramp, 1, 5, "Ramp", nullptr, nullptr, 0, 0}; return true;
    case 3: *d = {&constant, 1, 5, "Constant", nullptr, nullptr, 0, 0}; return true;
    default: return false;
  }
}

constexpr vornel::ModuleProperties kProperties{
    "Ramp Generator",
    "semhost test: ramp generator",
    "A ramp from 0 to 1 over Steps samples and a constant Level; sleeps when done.\n",
    nullptr,
    nullptr,
    400};

}  // namespace

TEST_MODULE_ENTRY_POINTS(RampGenerator, kProperties)

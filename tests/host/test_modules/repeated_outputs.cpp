// RepeatedOutputs.sem: the repeat step. Its last description has the repeat bit (bit 3), so every
// table entry past the described ones is another audio output; how many there are is the host's
// pin count (request 14) less 2.
//
//   0 In    audio input (variable)
//   1 Gain  32-bit float (6), default 1, parameter (variable)
//   2 Out   audio output, repeat bit, no variable
//
// Each output entry k (2 for Out, 3, 4, ... for its repeats) asks the host for its buffer with
// its own table index k (request 7) when the module opens, and writes
//   entry k: [n] = In[n] * g_k, with g_k = Gain * float(k - 1) (float products),
// so Out is In * Gain and the first repeat twice that. With a pin count of 2 or less there is
// no output to write. Every output entry follows the state of In.
#include <cstdint>

#include "tests/host/test_modules/pin_table.h"

namespace {

constexpr std::int32_t kInEntry = 0, kFirstOutput = 2;

struct RepeatedOutputs {
  test_modules::HostLink link;
  test_modules::PinTable table;
  float* in = nullptr;
  float gain = 1.0f;

  bool describe(std::int32_t index, vornel::PinDescription* d);
  void open();
  void onPinState(std::int32_t entry, vornel::PinState state);
};

bool RepeatedOutputs::describe(std::int32_t index, vornel::PinDescription* d) {
  switch (index) {
    case 0: *d = {&in, 0, 5, "In", "0", nullptr, 0, 0}; return true;
    case 1: *d = {&gain, 3, 6, "Gain", "1", nullptr, 0, 0}; return true;
    case 2:
      *d = {nullptr, 1, 5, "Out", nullptr, nullptr, vornel::kPinFlagRepeatsLast, 0};
      return true;
    default: return false;
  }
}

// Sample by sample, each input sample read before any output is written, so that an output
// given the input's buffer leaves the other outputs as they would be.
void SEM_CALL process(void* instance, std::int32_t offset, std::int32_t count) {
  RepeatedOutputs& m = *static_cast<RepeatedOutputs*>(instance);
  if (m.in == nullptr) return;
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const float x = m.in[i];
    for (std::int32_t k = kFirstOutput; k < m.table.count(); ++k) {
      const test_modules::TablePin* pin = m.table.at(k);
      float* out = pin != nullptr ? pin->samples() : nullptr;
      if (out != nullptr) out[i] = x * (m.gain * static_cast<float>(k - 1));
    }
  }
}

void RepeatedOutputs::open() {
  table.build(link, [this](std::int32_t i, vornel::PinDescription* d) { return describe(i, d); });
  link.install(&process);
}

void RepeatedOutputs::onPinState(std::int32_t entry, vornel::PinState state) {
  if (entry != kInEntry) return;
  const bool streaming = state == vornel::PinState::Streaming;
  for (std::int32_t k = kFirstOutput; k < table.count(); ++k) {
    link.reportState(k, streaming ? vornel::PinState::Streaming : vornel::PinState::OneOff);
  }
}

constexpr vornel::ModuleProperties kProperties{
    "Repeated Outputs",
    "semhost test: repeated outputs",
    "Out repeats for every pin the host has; entry k gives In * Gain * (k - 1).\n",
    nullptr,
    nullptr,
    600};

}  // namespace

TEST_MODULE_ENTRY_POINTS(RepeatedOutputs, kProperties)

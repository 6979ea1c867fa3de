// LeftOutPins.sem and LeftOutPinsWithVariables.sem: descriptions that leave a pin out of the pin
// table, and the same module twice: LeftOutPins.sem names no variable for its audio pins, so it
// asks the host for each buffer (request 7) with the pin's table index when it opens, while
// LeftOutPinsWithVariables.sem (WITH_VARIABLES=1) names a variable for every pin, in which the
// host stores the buffers. Both give the same output.
//
//   description  table  pin     flags                what it is
//   0            0      In      0                    audio input
//   1            -      Spare   bit 10               audio output, left out of the table: the
//                                                    module never writes it
//   2            1      Double  bits 10 and 15       audio output: Double[n] = In[n] * 2
//   3            2      Half    0                    audio output: Half[n] = In[n] * 0.5 + Offset
//   4            3      Offset  0                    32-bit float (6), default 0, parameter; a
//                                                    variable in both builds
//
// The table is built as the host contract has it, from the host's pin count (request 14), so a
// host that numbers pins by their descriptions, not by the table, answers request 7 for Double
// and Half with other pins' buffers. Double and Half follow the state of In, reported with their
// table indices.
#include <cstdint>

#include "tests/host/test_modules/pin_table.h"

namespace {

using test_modules::TablePin;
using vornel::PinState;

constexpr std::int32_t kInEntry = 0, kDoubleEntry = 1, kHalfEntry = 2;

struct LeftOutPins {
  test_modules::HostLink link;
  test_modules::PinTable table;
#if WITH_VARIABLES
  float* in = nullptr;
  float* spare = nullptr;
  float* doubled = nullptr;
  float* half = nullptr;
#endif
  float offset = 0.0f;

  bool describe(std::int32_t index, vornel::PinDescription* d);
  void open();
  void onPinState(std::int32_t entry, PinState state);
  float* samplesOf(std::int32_t entry) const {
    const TablePin* pin = table.at(entry);
    return pin != nullptr ? pin->samples() : nullptr;
  }
};

#if WITH_VARIABLES
#define AUDIO_VARIABLE(name) &name
#else
#define AUDIO_VARIABLE(name) nullptr
#endif

bool LeftOutPins::describe(std::int32_t index, vornel::PinDescription* d) {
  constexpr std::int32_t left = vornel::kPinFlagNotInTable;
  constexpr std::int32_t leftButEntered = left | vornel::kPinFlagTableAnyway;
  switch (index) {
    case 0: *d = {AUDIO_VARIABLE(in), 0, 5, "In", "0", nullptr, 0, 0}; return true;
    case 1: *d = {AUDIO_VARIABLE(spare), 1, 5, "Spare", nullptr, nullptr, left, 0}; return true;
    case 2:
      *d = {AUDIO_VARIABLE(doubled), 1, 5, "Double", nullptr, nullptr, leftButEntered, 0};
      return true;
    case 3: *d = {AUDIO_VARIABLE(half), 1, 5, "Half", nullptr, nullptr, 0, 0}; return true;
    case 4: *d = {&offset, 3, 6, "Offset", "0", nullptr, 0, 0}; return true;
    default: return false;
  }
}

void SEM_CALL process(void* instance, std::int32_t offset, std::int32_t count) {
  LeftOutPins& m = *static_cast<LeftOutPins*>(instance);
  const float* in = m.samplesOf(kInEntry);
  float* doubled = m.samplesOf(kDoubleEntry);
  float* half = m.samplesOf(kHalfEntry);
  if (in == nullptr) return;
  for (std::int32_t i = offset; i < offset + count; ++i) {
    const float x = in[i];
    if (doubled != nullptr) doubled[i] = x * 2.0f;
    if (half != nullptr) half[i] = x * 0.5f + m.offset;
  }
}

void LeftOutPins::open() {
  table.build(link, [this](std::int32_t i, vornel::PinDescription* d) { return describe(i, d); });
  link.install(&process);
}

void LeftOutPins::onPinState(std::int32_t entry, PinState state) {
  if (entry != kInEntry) return;
  const PinState followed = state == PinState::Streaming ? PinState::Streaming : PinState::OneOff;
  link.reportState(kDoubleEntry, followed);
  link.reportState(kHalfEntry, followed);
}

constexpr vornel::ModuleProperties kProperties {
#if WITH_VARIABLES
  "Left Out Pins (variables)", "semhost test: left-out pins with variables",
#else
  "Left Out Pins", "semhost test: left-out pins",
#endif
      "Spare is left out of the table; Double = 2 In, Half = In / 2 + Offset.\n", nullptr, nullptr,
      500
};

}  // namespace

TEST_MODULE_ENTRY_POINTS(LeftOutPins, kProperties)

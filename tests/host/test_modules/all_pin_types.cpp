// AllPinTypes.sem: one pin of every type a host can give a value to, three it cannot, and two
// audio outputs that show what the module was given. Every pin names a variable; the table index
// of each pin is its description index.
//
//   0 In        audio input
//   1 Choice    enumeration (0) "Low,Mid,High", default 1       input
//   2 Label     text (1), default "abc", extension "txt"        input
//   3 Byte      8-bit value (4), read as unsigned, default 7     input
//   4 Gain      32-bit float (6), default 0.5                    parameter
//   5 Count     32-bit value (8), read as signed, default -3     parameter
//   6 Type 2    data type 2, no variable                         parameter
//   7 Type 3    data type 3, no variable                         parameter
//   8 Type 7    data type 7, no variable                         parameter
//   9 Out       audio output: Out[n] = In[n] * Gain (float product)
//  10 Values    audio output: Values[n] = v[n mod 5] with
//               v = (Choice, Byte, Count, Gain, length of Label in bytes), each as a float
//
// n counts the samples processed since open, over every process call. The variables start at
// the declared defaults, and the label's length is taken when the host reports a change of
// "Label" (0 until then). Out follows the state of In (a stop is reported as a one-off change);
// Values is reported streaming at the first event.
#include <cstdint>
#include <cstring>

#include "tests/host/test_modules/test_module.h"

namespace {

using vornel::PinDescription;
using vornel::PinState;

constexpr std::int32_t kIn = 0, kLabel = 2, kOut = 9, kValues = 10;

struct AllPinTypes {
  test_modules::HostLink link;
  float* in = nullptr;
  std::int16_t choice = 1;
  const char* label = nullptr;
  std::uint8_t byte = 7;
  float gain = 0.5f;
  std::int32_t count = -3;
  float* out = nullptr;
  float* values = nullptr;
  std::uint32_t labelLength = 0;
  std::uint64_t samples = 0;  // processed since open
  bool reportedValues = false;

  bool describe(std::int32_t index, PinDescription* d);
  void open();
  void onPinState(std::int32_t entry, PinState state);
  float shownValue() const;
};

bool AllPinTypes::describe(std::int32_t index, PinDescription* d) {
  switch (index) {
    case 0: *d = {&in, 0, 5, "In", "0", nullptr, 0, 0}; return true;
    case 1: *d = {&choice, 0, 0, "Choice", "1", "Low,Mid,High", 0, 0}; return true;
    case 2: *d = {&label, 0, 1, "Label", "abc", "txt", 0, 0}; return true;
    case 3: *d = {&byte, 0, 4, "Byte", "7", nullptr, 0, 0}; return true;
    case 4: *d = {&gain, 3, 6, "Gain", "0.5", nullptr, 0, 0}; return true;
    case 5: *d = {&count, 3, 8, "Count", "-3", nullptr, 0, 0}; return true;
    case 6: *d = {nullptr, 3, 2, "Type 2", nullptr, nullptr, 0, 0}; return true;
    case 7: *d = {nullptr, 3, 3, "Type 3", nullptr, nullptr, 0, 0}; return true;
    case 8: *d = {nullptr, 3, 7, "Type 7", nullptr, nullptr, 0, 0}; return true;
    case 9: *d = {&out, 1, 5, "Out", nullptr, nullptr, 0, 0}; return true;
    case 10: *d = {&values, 1, 5, "Values", nullptr, nullptr, 0, 0}; return true;
    default: return false;
  }
}

float AllPinTypes::shownValue() const {
  switch (samples % 5) {
    case 0: return static_cast<float>(choice);
    case 1: return static_cast<float>(byte);
    case 2: return static_cast<float>(count);
    case 3: return gain;
    default: return static_cast<float>(labelLength);
  }
}

void SEM_CALL process(void* instance, std::int32_t offset, std::int32_t count) {
  AllPinTypes& m = *static_cast<AllPinTypes*>(instance);
  for (std::int32_t i = offset; i < offset + count; ++i, ++m.samples) {
    if (m.in != nullptr && m.out != nullptr) m.out[i] = m.in[i] * m.gain;
    if (m.values != nullptr) m.values[i] = m.shownValue();
  }
}

void AllPinTypes::open() {
  samples = 0;
  link.install(&process);
}

void AllPinTypes::onPinState(std::int32_t entry, PinState state) {
  if (!reportedValues) {
    reportedValues = true;
    link.reportState(kValues, PinState::Streaming);
  }
  if (entry == kLabel) {
    labelLength = label != nullptr ? static_cast<std::uint32_t>(std::strlen(label)) : 0;
  }
  if (entry == kIn) {
    link.reportState(kOut, state == PinState::Streaming ? PinState::Streaming : PinState::OneOff);
  }
}

constexpr vornel::ModuleProperties kProperties{
    "All Pin Types",
    "semhost test: all pin types",
    "A pin of every settable type; Values shows what they were given.\n",
    nullptr,
    nullptr,
    100};

}  // namespace

TEST_MODULE_ENTRY_POINTS(AllPinTypes, kProperties)

// OnePoleFilter.sem: a one-pole low-pass filter whose state, a float, carries over from block to
// block. Every pin names a variable.
//
//   0 In         audio input
//   1 Smoothing  32-bit float (6), default 0.1, parameter
//   2 Out        audio output
//
// With a = Smoothing clamped to [0, 1] (NaN taken as 0) and y = 0 at open, each sample, in float
// arithmetic and in this order:
//   y = y + a * (In[n] - y);  Out[n] = y
// The state goes on across process calls and changes of Smoothing; only open resets it. Out is
// reported streaming at the first event (a filter's output keeps moving after its input stops).
#include <cstdint>

#include "tests/host/test_modules/test_module.h"

namespace {

struct OnePoleFilter {
  test_modules::HostLink link;
  float* in = nullptr;
  float smoothing = 0.1f;
  float* out = nullptr;
  float state = 0.0f;  // y
  bool reported = false;

  bool describe(std::int32_t index, vornel::PinDescription* d);
  void open();
  void onPinState(std::int32_t entry, vornel::PinState state);
};

float coefficient(float smoothing) {
  if (!(smoothing > 0.0f)) return 0.0f;  // NaN too
  return smoothing < 1.0f ? smoothing : 1.0f;
}

void SEM_CALL process(void* instance, std::int32_t offset, std::int32_t count) {
  OnePoleFilter& f = *static_cast<OnePoleFilter*>(instance);
  if (f.in == nullptr || f.out == nullptr) return;
  const float a = coefficient(f.smoothing);
  float y = f.state;
  for (std::int32_t i = offset; i < offset + count; ++i) {
    y = y + a * (f.in[i] - y);
    f.out[i] = y;
  }
  f.state = y;
}

void OnePoleFilter::open() {
  state = 0.0f;
  link.install(&process);
}

void OnePoleFilter::onPinState(std::int32_t, vornel::PinState) {
  if (reported) return;
  reported = true;
  link.reportState(2, vornel::PinState::Streaming);
}

bool OnePoleFilter::describe(std::int32_t index, vornel::PinDescription* d) {
  switch (index) {
    case 0: *d = {&in, 0, 5, "In", "0", nullptr, 0, 0}; return true;
    case 1: *d = {&smoothing, 3, 6, "Smoothing", "0.1", nullptr, 0, 0}; return true;
    case 2: *d = {&out, 1, 5, "Out", nullptr, nullptr, 0, 0}; return true;
    default: return false;
  }
}

constexpr vornel::ModuleProperties kProperties{
    "One-Pole Filter",
    "semhost test: one-pole filter",
    "y += a (In - y), a = Smoothing in [0, 1]; Out = y.\n",
    nullptr,
    nullptr,
    700};

}  // namespace

TEST_MODULE_ENTRY_POINTS(OnePoleFilter, kProperties)

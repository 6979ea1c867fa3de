// TwoTypes.sem: a library of two module types. getModuleProperties and makeModule take indices 0
// and 1 (kind 1) and refuse every other index; both types share the version 300.
//
// Type 0, "Two Types: Adder" ("semhost test: two types, adder"):
//   0 A    audio input
//   1 B    audio input
//   2 Sum  audio output: Sum[n] = A[n] + B[n] (float sum)
// Type 1, "Two Types: Sign" ("semhost test: two types, sign"):
//   0 In     audio input
//   1 Sign   enumeration "Plus,Minus", default 1 (Minus)
//   2 Out    audio output: Out[n] = -In[n] (its sign bit flipped) while Sign is 1 (Minus),
//            else In[n]
//   3 Flips  audio output: Flips[n] = the number of changes of Sign the host has reported
//
// Built with SIGN_WRITES_EMPTY_BLOCKS=1 (TwoTypesSignFault.sem), type 1 writes -1 to Out at the
// offset of a block of 0 samples: a fault of one type only, type 0 staying correct.
//
// Every pin names a variable. Each output is reported streaming when an audio input is reported
// streaming, and as a one-off change otherwise; Sign's changes report Out and Flips as one-off.
#include <cstdint>
#include <new>

#include "tests/host/test_modules/test_module.h"

namespace {

using vornel::PinDescription;
using vornel::PinState;

// What the two types share: the link to the host and the process routine's entry; each type
// describes its pins, processes and reacts to its pins' states in its own way.
class Instance {
 public:
  virtual ~Instance() = default;
  virtual bool describe(std::int32_t index, PinDescription* d) = 0;
  virtual void process(std::int32_t offset, std::int32_t count) = 0;
  virtual void onPinState(std::int32_t entry, PinState state) = 0;
  void open() { link.install(&run); }

  test_modules::HostLink link;

 private:
  static void SEM_CALL run(void* instance, std::int32_t offset, std::int32_t count) {
    static_cast<Instance*>(instance)->process(offset, count);
  }
};

class Adder final : public Instance {
 public:
  bool describe(std::int32_t index, PinDescription* d) override {
    switch (index) {
      case 0: *d = {&a_, 0, 5, "A", "0", nullptr, 0, 0}; return true;
      case 1: *d = {&b_, 0, 5, "B", "0", nullptr, 0, 0}; return true;
      case 2: *d = {&sum_, 1, 5, "Sum", nullptr, nullptr, 0, 0}; return true;
      default: return false;
    }
  }
  void process(std::int32_t offset, std::int32_t count) override {
    if (a_ == nullptr || b_ == nullptr || sum_ == nullptr) return;
    for (std::int32_t i = offset; i < offset + count; ++i) sum_[i] = a_[i] + b_[i];
  }
  void onPinState(std::int32_t entry, PinState state) override {
    if (entry < 0 || entry > 1) return;
    streaming_[entry] = state == PinState::Streaming;
    const bool either = streaming_[0] || streaming_[1];
    link.reportState(2, either ? PinState::Streaming : PinState::OneOff);
  }

 private:
  float* a_ = nullptr;
  float* b_ = nullptr;
  float* sum_ = nullptr;
  bool streaming_[2] = {false, false};
};

class Sign final : public Instance {
 public:
  bool describe(std::int32_t index, PinDescription* d) override {
    switch (index) {
      case 0: *d = {&in_, 0, 5, "In", "0", nullptr, 0, 0}; return true;
      case 1: *d = {&sign_, 3, 0, "Sign", "1", "Plus,Minus", 0, 0}; return true;
      case 2: *d = {&out_, 1, 5, "Out", nullptr, nullptr, 0, 0}; return true;
      case 3: *d = {&flips_, 1, 5, "Flips", nullptr, nullptr, 0, 0}; return true;
      default: return false;
    }
  }
  void process(std::int32_t offset, std::int32_t count) override {
    const float shown = static_cast<float>(changes_);
    for (std::int32_t i = offset; i < offset + count; ++i) {
      if (in_ != nullptr && out_ != nullptr) out_[i] = sign_ == 1 ? -in_[i] : in_[i];
      if (flips_ != nullptr) flips_[i] = shown;
    }
    if (SIGN_WRITES_EMPTY_BLOCKS && count == 0 && out_ != nullptr) out_[offset] = -1.0f;
  }
  void onPinState(std::int32_t entry, PinState state) override {
    if (entry == 0) {
      link.reportState(2, state == PinState::Streaming ? PinState::Streaming : PinState::OneOff);
    }
    if (entry != 1) return;
    ++changes_;
    link.reportState(2, PinState::OneOff);
    link.reportState(3, PinState::OneOff);
  }

 private:
  float* in_ = nullptr;
  std::int16_t sign_ = 1;
  float* out_ = nullptr;
  float* flips_ = nullptr;
  std::uint32_t changes_ = 0;
};

constexpr vornel::ModuleProperties kTypes[] = {
    {"Two Types: Adder", "semhost test: two types, adder", "Sum = A + B.\n", nullptr, nullptr, 300},
    {"Two Types: Sign", "semhost test: two types, sign", "Out = In or -In; Flips counts changes.\n",
     nullptr, nullptr, 300},
};

Instance* makeType(std::int32_t index) {
  switch (index) {
    case 0: return new (std::nothrow) Adder;
    case 1: return new (std::nothrow) Sign;
    default: return nullptr;
  }
}

}  // namespace

TEST_MODULE_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                             vornel::ModuleProperties* p) noexcept {
  return test_modules::describeType(kTypes, 2, index, p);
}

TEST_MODULE_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                           vornel::HostCallback callback,
                                                           std::int32_t hostValue) noexcept {
  Instance* made = kind == 1 ? makeType(index) : nullptr;
  if (made == nullptr) return nullptr;
  made->link.attach(made, callback, hostValue, &test_modules::dispatchTo<Instance>,
                    &test_modules::eventTo<Instance>);
  return &made->link.record;
}

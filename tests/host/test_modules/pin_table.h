#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "abi/abi.h"
#include "tests/host/test_modules/test_module.h"

namespace test_modules {

// One entry of a module's own pin table: where the pin's value lives and its data type. A pin
// whose description names no variable keeps its value here (an audio pin: the buffer address
// the host answers to request 7 for this entry's index).
struct TablePin {
  void* variable = nullptr;
  std::int32_t index = -1;  // -1: an entry that nothing filled
  std::int32_t dataType = -1;
  union Storage {
    std::int16_t choice;
    std::uint8_t byte;
    std::int32_t word;
    float number;
    float* buffer;
  } storage{};

  // An audio pin's sample buffer, or null.
  float* samples() const {
    return variable != nullptr &&
                   dataType == static_cast<std::int32_t>(vornel::PinDataType::AudioStream)
               ? *static_cast<float* const*>(variable)
               : nullptr;
  }
};

// The table an instance builds when it opens: as many entries as the host has pins (request 14),
// filled from the descriptions that enter the table (vornel::entersPinTable), in order; when the
// last description read has the repeat bit (and enters the table), the remaining entries repeat
// its data type without variables. No table without a host, with a count of 0 or less, or when
// there is no memory for it.
class PinTable {
 public:
  PinTable() = default;
  PinTable(const PinTable&) = delete;
  PinTable& operator=(const PinTable&) = delete;
  ~PinTable() { delete[] pins_; }

  // `describe(index, description)` answers a description as command 6 does.
  template <class Describe>
  void build(HostLink& link, Describe describe) {
    delete[] pins_;  // a host that opens twice gets a new table
    pins_ = nullptr;
    const auto count = static_cast<std::int32_t>(link.ask(vornel::HostRequest::GetPinCount));
    if (count > 0) pins_ = new (std::nothrow) TablePin[static_cast<std::size_t>(count)];
    count_ = pins_ != nullptr ? count : 0;
    vornel::PinDescription d{};
    std::int32_t j = 0, i = 0;
    if (describe(0, &d)) {
      while (i < count_) {
        if (vornel::entersPinTable(d)) enter(link, i++, d.variable, d.dataType);
        d = {};
        if (!describe(++j, &d)) break;
      }
    }
    d = {};
    describe(j - 1, &d);  // the description before the one the loop stopped at
    if (!vornel::entersPinTable(d) || (d.flags & vornel::kPinFlagRepeatsLast) == 0) return;
    for (; i < count_; ++i) enter(link, i, nullptr, d.dataType);
  }

  std::int32_t count() const { return count_; }
  // Entry `index`, or null outside the table or for an entry that nothing filled.
  TablePin* at(std::int32_t index) const {
    if (index < 0 || index >= count_ || pins_[index].index < 0) return nullptr;
    return &pins_[index];
  }

 private:
  void enter(HostLink& link, std::int32_t index, void* variable, std::int32_t dataType) {
    TablePin& pin = pins_[index];
    pin.index = index;
    pin.dataType = dataType;
    pin.variable = variable;
    pin.storage = {};
    if (variable != nullptr) return;
    switch (static_cast<vornel::PinDataType>(dataType)) {
      case vornel::PinDataType::AudioStream:
        pin.storage.buffer =
            reinterpret_cast<float*>(link.ask(vornel::HostRequest::GetPinBuffer, index));
        pin.variable = &pin.storage.buffer;
        break;
      case vornel::PinDataType::Enumeration:
      case vornel::PinDataType::Byte:
      case vornel::PinDataType::Float:
      case vornel::PinDataType::Word: pin.variable = &pin.storage; break;
      default: break;  // text and the types without storage: no variable
    }
  }

  TablePin* pins_ = nullptr;
  std::int32_t count_ = 0;
};

}  // namespace test_modules

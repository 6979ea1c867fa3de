#pragma once

#include <cstdint>

namespace vornel {

class ModuleBase;

// The module's own record of one pin. An empty entry has no owner and no variable.
class Pin {
 public:
  virtual ~Pin() = default;

  // Where the pin's value lives: the variable its description names, or `storage` below.
  // For audio pins the variable holds the address of the host's sample buffer.
  void* variable = nullptr;
  ModuleBase* owner = nullptr;  // null for an empty entry
  std::int32_t index = 0;       // position in the table
  std::int32_t state = 0;       // a PinState value as the host last reported it
  std::int32_t dataType = 0;    // a PinDataType code
  // Local storage for a pin whose description names no variable: a 16-bit choice, an 8-bit
  // value, a 32-bit value, or the buffer address the host gave for an audio pin.
  union Storage {
    std::uint16_t choice;
    std::uint8_t byte;
    std::uint32_t word;
    void* buffer;
  } storage{};

  bool isEmpty() const { return owner == nullptr; }
};

}  // namespace vornel

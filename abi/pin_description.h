#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/calling_convention.h"

namespace vornel {

// Directions of a pin, as the host reads them.
enum class PinDirection : std::int32_t { Input = 0, Output = 1, Parameter = 3 };

// Data types of a pin. They also decide the local storage a pin without a variable gets.
enum class PinDataType : std::int32_t {
  Enumeration = 0,  // a 16-bit choice index
  Text = 1,         // address of zero-terminated text owned by the host
  Byte = 4,         // an 8-bit value
  AudioStream = 5,  // address of a buffer of 32-bit floats, one per sample, owned by the host
  Float = 6,        // a 32-bit float
  Word = 8,         // another 32-bit value
  // 2, 3, 7 and any other code: no local storage
};

// Flag bits of a description. The pin table reads bits 3, 10 and 15:
inline constexpr std::int32_t kPinFlagRepeatsLast = 0x8;     // bit 3: remaining pins repeat it
inline constexpr std::int32_t kPinFlagNotInTable = 0x400;    // bit 10: left out of the table...
inline constexpr std::int32_t kPinFlagTableAnyway = 0x8000;  // bit 15: ...unless this is set too
// The others are for the host; these two are named by the pins that carry them.
inline constexpr std::int32_t kPinFlagFileNamePin = 0x10;     // bit 4: on the "File Name" text pin
inline constexpr std::int32_t kPinFlagAudioInputPin = 0x200;  // bit 9: on "Input" and "Next"

// One pin's description, filled by getPinProperties. The caller owns the record and zero-fills it
// before each request: the module writes only the fields its pin uses. All texts are static.
struct PinDescription {
  void* variable;           // where the pin's value lives (for audio pins: where the host stores
                            // the buffer address; for the others: the value itself)
  std::int32_t direction;   // a PinDirection
  std::int32_t dataType;    // a PinDataType
  const char* name;         // display name
  const char* defaultText;  // default value as text, or null
  const char* extraText;    // enumeration choices ("No,Yes") or a text pin's file extension
  std::int32_t flags;       // bit set, see kPinFlag*
  std::int32_t reserved;
};

// Whether the pin table gives a description an entry: bit 10 leaves it out unless bit 15 is set
// too. Hosts use the same rule to find a pin's table index.
inline bool entersPinTable(const PinDescription& d) {
  return (d.flags & kPinFlagNotInTable) == 0 || (d.flags & kPinFlagTableAnyway) != 0;
}

static_assert(offsetof(PinDescription, variable) == 0);
static_assert(offsetof(PinDescription, direction) == sizeof(void*));
static_assert(offsetof(PinDescription, dataType) == sizeof(void*) + 4);
static_assert(offsetof(PinDescription, name) == sizeof(void*) + 8);
static_assert(offsetof(PinDescription, defaultText) == 2 * sizeof(void*) + 8);
static_assert(offsetof(PinDescription, extraText) == 3 * sizeof(void*) + 8);
static_assert(offsetof(PinDescription, flags) == 4 * sizeof(void*) + 8);
static_assert(offsetof(PinDescription, reserved) == 4 * sizeof(void*) + 12);
static_assert(sizeof(PinDescription) == 4 * sizeof(void*) + 4 * 4);
#if SEM_ADDRESSES_ARE_32_BIT
static_assert(offsetof(PinDescription, direction) == 4);
static_assert(offsetof(PinDescription, flags) == 24);
static_assert(sizeof(PinDescription) == 32);
#endif

}  // namespace vornel

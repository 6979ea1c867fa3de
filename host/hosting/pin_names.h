#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "abi/pin_description.h"

namespace semhost {

// Display words for the codes of a pin description.
std::string directionName(std::int32_t direction);
std::string dataTypeName(std::int32_t dataType);

// One set bit of a description's flags, with the name the host contract gives it ("" for the
// bits it leaves to the host).
struct FlagBit {
  int bit;
  std::uint32_t mask;
  std::string name;
};
std::vector<FlagBit> setFlagBits(std::int32_t flags);

// The set bits, named ones by name: "repeats-last (0x8), bit 9 (0x200)"; "none" for no bits.
std::string flagsText(std::int32_t flags);

// The choice an enumeration's default text names, by index or by name; nothing for other pins,
// for no default, and for a default that names no listed choice.
struct DefaultChoice {
  std::size_t index;
  std::string name;
};
std::optional<DefaultChoice> defaultChoice(const vornel::PinDescription& pin);

// The default as info shows it: an enumeration's index beside its choice's name, "0 (No)", or
// the name beside its index, "Yes (1)"; any other default as its text.
std::string defaultShown(const vornel::PinDescription& pin);

}  // namespace semhost

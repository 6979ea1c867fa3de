/*
 * Turns the codes, flag bits and defaults of a pin description into words for display. A code
 * without a word keeps its number, so an unfamiliar module still shows what it gave. flagsText
 * formats what setFlagBits finds, and defaultShown adds to a default the half that defaultChoice
 * worked out from the pin's choices.
 */
#include "host/hosting/pin_names.h"

#include <cstdio>

#include "host/hosting/module_info.h"

namespace semhost {

std::string directionName(std::int32_t direction) {
  switch (direction) {
    case 0: return "input";
    case 1: return "output";
    case 3: return "parameter";
    default: return "direction " + std::to_string(direction);
  }
}

std::string dataTypeName(std::int32_t dataType) {
  switch (dataType) {
    case 0: return "enum";
    case 1: return "text";
    case 4: return "uint8";
    case 5: return "audio";
    case 6: return "float";
    case 8: return "int32";
    default: return "type " + std::to_string(dataType);
  }
}

namespace {

// The bits the pin table reads; the others are the host's.
std::string flagName(std::uint32_t mask) {
  switch (mask) {
    case vornel::kPinFlagRepeatsLast: return "repeats-last";
    case vornel::kPinFlagNotInTable: return "not-in-table";
    case vornel::kPinFlagTableAnyway: return "table-anyway";
    default: return "";
  }
}

// "0x", at most eight digits and the terminator take 11 characters, so the buffer is large enough.
std::string hex(std::uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(mask));
  return text;
}

}  // namespace

std::vector<FlagBit> setFlagBits(std::int32_t flags) {
  std::vector<FlagBit> bits;
  for (int bit = 0; bit < 32; ++bit) {
    // The mask is unsigned so that bit 31 can be reached and tested without signed shifts;
    // negative flags are compared by their bit pattern.
    const std::uint32_t mask = 1u << bit;
    if (static_cast<std::uint32_t>(flags) & mask) bits.push_back({bit, mask, flagName(mask)});
  }
  return bits;
}

std::string flagsText(std::int32_t flags) {
  std::string text;
  for (const FlagBit& b : setFlagBits(flags)) {
    text += text.empty() ? "" : ", ";
    text += (b.name.empty() ? "bit " + std::to_string(b.bit) : b.name) + " (" + hex(b.mask) + ")";
  }
  return text.empty() ? "none" : text;
}

std::optional<DefaultChoice> defaultChoice(const vornel::PinDescription& pin) {
  if (pin.defaultText == nullptr) return std::nullopt;
  // Empty for a pin that is not an enumeration, so the loop is skipped and the result is nothing.
  const std::vector<std::string> choices = choicesOf(pin);
  const std::string text = pin.defaultText;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The index is compared as text: with the choices "No,Yes", both "Yes" and "1" give index 1,
    // but "01" gives nothing. The first position that matches either way wins.
    if (text == choices[i] || text == std::to_string(i)) return DefaultChoice{i, choices[i]};
  }
  return std::nullopt;
}

std::string defaultShown(const vornel::PinDescription& pin) {
  const std::string text = textOrEmpty(pin.defaultText);
  const auto choice = defaultChoice(pin);
  if (!choice) return text;
  return text + " (" + (text == choice->name ? std::to_string(choice->index) : choice->name) + ")";
}

}  // namespace semhost

/*
 * Turns the numeric codes of a pin description into display text, keeping an unknown code visible
 * as its number, so direction 2 reads "direction 2".
 */
#include "host/pin_names.h"

#include <cstdio>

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
    case 4: return "byte";
    case 5: return "audio";
    case 6: return "float";
    case 8: return "word";
    default: return "type " + std::to_string(dataType);
  }
}

std::string flagsText(std::int32_t flags) {
  // The longest result, "0xFFFFFFFF" for -1, takes 11 characters with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(flags));
  return text;
}

}  // namespace semhost

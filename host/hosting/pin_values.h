#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "abi/pin_description.h"
#include "host/hosting/module_host.h"

namespace semhost {

// Splits "NAME=VALUE" at the first '='. Throws UserError naming `option` when there is none.
std::pair<std::string, std::string> splitAssignment(const std::string& text,
                                                    const std::string& option);

// Which pins a name may refer to.
enum class PinKind {
  AudioInput,  // audio stream pins of direction input
  Settable,    // every pin that is not an audio stream (parameters, texts, enumerations)
};

// Index of the pin called `name` among the pins of that kind. Throws UserError listing the
// names that would have been accepted.
std::int32_t pinByName(const std::vector<vornel::PinDescription>& pins, const std::string& name,
                       PinKind kind);

// A value for a settable pin, parsed from text and checked against the pin's type.
struct PinValue {
  std::int32_t pin = -1;
  std::int32_t dataType = 0;
  float number = 0.0f;      // float pins
  std::int16_t choice = 0;  // enumeration pins: the choice index
  std::string text;         // text pins
};

// Parses `value` for the settable pin `pin`: a float for float pins, a choice name or index for
// enumerations (an index is accepted in range of the listed choices only, when there is a list),
// any text for text pins. Throws UserError saying what is accepted, listing the choices.
PinValue parsePinValue(const vornel::PinDescription& description, std::int32_t pin,
                       const std::string& value);

// Stores the value in the pin's variable, then reports a one-off change, as the host does.
void sendPinValue(ModuleHost& host, const PinValue& value);

}  // namespace semhost

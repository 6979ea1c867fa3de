#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "abi/pin_description.h"
#include "host/hosting/module_host.h"
#include "host/hosting/pin_table_view.h"

namespace semhost {

// Splits "NAME=VALUE" at the first '='. Throws UserError naming `option` when there is none.
std::pair<std::string, std::string> splitAssignment(const std::string& text,
                                                    const std::string& option);

// Which pins a name may refer to.
enum class PinKind {
  AudioInput,  // audio stream pins of direction input
  Settable,    // inputs and parameters of the types semhost gives values (see isSettableType)
};

// The data types semhost can give a value: enumeration, text, float, type 8 (read as a signed
// 32-bit integer) and type 4 (read as an unsigned byte). Types 2, 3, 7 and the unknown ones have
// no value semhost could give.
bool isSettableType(std::int32_t dataType);

// Table index of the pin called `name` among the table's pins of that kind. Throws UserError
// that says why a pin of that name cannot be taken (left out of the table, a type semhost
// cannot give a value), or else lists the names that would have been accepted.
std::int32_t pinByName(const PinTableView& table, const std::string& name, PinKind kind);

// A value for a settable pin, parsed from text and checked against the pin's type.
struct PinValue {
  std::int32_t pin = -1;
  std::int32_t dataType = 0;
  float number = 0.0f;      // float pins
  std::int16_t choice = 0;  // enumeration pins: the choice index
  std::int32_t word = 0;    // type 8
  std::uint8_t byte = 0;    // type 4
  std::string text;         // text pins
};

// Parses `value` for the settable pin `pin`: a float for float pins, a choice name or index for
// enumerations (an index is accepted in range of the listed choices only, when there is a list),
// a whole number in range for types 8 and 4, any text for text pins. Throws UserError saying
// what is accepted, listing the choices, or that semhost cannot give the pin's type a value.
PinValue parsePinValue(const vornel::PinDescription& description, std::int32_t pin,
                       const std::string& value);

// The values of `assignments` ("PIN=VALUE", given with `option`), by table index. Throws
// UserError for a pin named twice and for what pinByName and parsePinValue refuse.
std::map<std::int32_t, PinValue> assignedValues(const PinTableView& table,
                                                const std::vector<std::string>& assignments,
                                                const std::string& option);

// Stores the value in the pin's variable, then reports a one-off change, as the host does.
void sendPinValue(ModuleHost& host, const PinValue& value);

}  // namespace semhost

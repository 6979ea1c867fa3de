/*
 * Turns texts such as "PIN=VALUE" into typed pin values and sends them to the host.
 * splitAssignment cuts the text, pinByName finds the table index, and parsePinValue reads the
 * value by the pin's data type. The resulting PinValue carries that data type, which tells
 * sendPinValue which field holds the value and which setter to call. Parsing does not touch the
 * host, so a refused text changes nothing in the module.
 */
#include "host/hosting/pin_values.h"

#include "host/common/strict_number.h"
#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"

namespace semhost {

using vornel::PinDataType;

namespace {

// Settable means "not an output", so a pin with an unknown direction code counts as well. Audio
// streams never do, because isSettableType refuses their type.
bool isOfKind(const vornel::PinDescription& d, PinKind kind) {
  if (kind == PinKind::AudioInput) return isAudioInput(d);
  return d.direction != static_cast<std::int32_t>(vornel::PinDirection::Output) &&
         isSettableType(d.dataType);
}

const char* kindName(PinKind kind) {
  return kind == PinKind::AudioInput ? "audio input pin" : "settable pin";
}

// Two names give "A", "B" with their quotes; an empty list gives the bare word none, so that the
// error message still reads as a sentence.
std::string quotedList(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

std::string quote(const std::string& text) { return "\"" + echoed(text) + "\""; }

std::string cannotGiveAValue(const vornel::PinDescription& d) {
  return "pin " + quote(textOrEmpty(d.name)) + " has data type " + std::to_string(d.dataType) +
         ", which semhost cannot give a value";
}

// Callers pass the limits of the type they cast the result to, so 256 for a byte pin is refused
// instead of wrapping to 0. The message quotes the same limits.
std::int64_t parseWhole(const vornel::PinDescription& d, const std::string& value,
                        std::int64_t lowest, std::int64_t highest, const char* reading) {
  const auto number = parseWholeNumber(value, lowest, highest);
  if (!number) {
    throw UserError("pin " + quote(textOrEmpty(d.name)) + " (" + reading +
                    ") takes a whole number from " + std::to_string(lowest) + " to " +
                    std::to_string(highest) + ", not " + quote(value));
  }
  return *number;
}

float parseFloat(const std::string& pinName, const std::string& value) {
  const auto number = parseFloatValue(value);
  if (!number) throw UserError("pin " + quote(pinName) + " takes a number, not " + quote(value));
  return *number;
}

// A choice index must name a listed choice; without a list any 16-bit index is taken.
std::optional<std::int64_t> choiceIndex(const std::string& value, std::size_t choiceCount) {
  if (choiceCount == 0) return parseWholeNumber(value, INT16_MIN, INT16_MAX);
  // Three choices accept 0 to 2. The count is made signed before 1 is taken off, to match the
  // signed bounds.
  return parseWholeNumber(value, 0, static_cast<std::int64_t>(choiceCount) - 1);
}

std::int16_t parseChoice(const vornel::PinDescription& d, const std::string& value) {
  const std::vector<std::string> choices = choicesOf(d);
  // Names are tried before indices, which matters when the names are numbers: with the choices
  // "2,4,8", the value "2" selects index 0 by name, not "8" by index. Of two equal names the first
  // is taken.
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == value) return static_cast<std::int16_t>(i);
  }
  if (const auto index = choiceIndex(value, choices.size())) {
    return static_cast<std::int16_t>(*index);
  }
  throw UserError("pin " + quote(textOrEmpty(d.name)) + " has no choice " + quote(value) +
                  "; its choices are " + quotedList(choices) + " (or their index from 0)");
}

}  // namespace

std::pair<std::string, std::string> splitAssignment(const std::string& text,
                                                    const std::string& option) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    throw UserError(option + " " + quote(text) + " needs the form NAME=VALUE");
  }
  // Later equals signs belong to the value: "A=B=C" gives the name "A" and the value "B=C". Either
  // side may be empty.
  return {text.substr(0, equals), text.substr(equals + 1)};
}

// These are the types parsePinValue reads. A new one has to be added here, there and in
// sendPinValue together, since the default branch there sends the value as text.
bool isSettableType(std::int32_t dataType) {
  switch (static_cast<PinDataType>(dataType)) {
    case PinDataType::Enumeration:
    case PinDataType::Text:
    case PinDataType::Byte:
    case PinDataType::Float:
    case PinDataType::Word: return true;
    default: return false;
  }
}

// Works in two searches. The first goes through the table and returns the first pin with the right
// name and kind, collecting the acceptable names on the way. The second goes through the
// descriptions only to explain the refusal of a pin that exists but has no entry.
std::int32_t pinByName(const PinTableView& table, const std::string& name, PinKind kind) {
  const auto& pins = table.pins();
  std::vector<std::string> valid;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const std::string pinName = textOrEmpty(pins[i].name);
    if (isOfKind(pins[i], kind)) {
      // The table includes repeats under their own names, so "In #2" finds the second repeat of
      // "In".
      if (pinName == name) return static_cast<std::int32_t>(i);
      valid.push_back(pinName);
    } else if (pinName == name && kind == PinKind::Settable && !isAudio(pins[i]) &&
               !isSettableType(pins[i].dataType)) {
      throw UserError(cannotGiveAValue(pins[i]));
    }
  }
  const auto& descriptions = table.descriptions();
  for (std::size_t j = 0; j < descriptions.size(); ++j) {
    // A description without an entry was either kept out by its flags or cut off by the pin count;
    // leftOut tells which of the two the message should give.
    if (textOrEmpty(descriptions[j].name) == name &&
        table.entryOf(static_cast<std::int32_t>(j)) < 0) {
      throw UserError("pin " + quote(name) + " is " +
                      (table.leftOut(static_cast<std::int32_t>(j))
                           ? "left out of the module's pin table (flag bit 10)"
                           : "past the pin count (" + std::to_string(table.pinCount()) + ")") +
                      ", so semhost cannot set or connect it");
    }
  }
  throw UserError("the module has no " + std::string(kindName(kind)) + " " + quote(name) +
                  "; its " + kindName(kind) + "s are " + quotedList(valid));
}

// Fills only the field that belongs to the pin's type and leaves the others at their defaults, so
// readers must go by dataType.
PinValue parsePinValue(const vornel::PinDescription& d, std::int32_t pin,
                       const std::string& value) {
  PinValue parsed;
  parsed.pin = pin;
  parsed.dataType = d.dataType;
  switch (static_cast<PinDataType>(d.dataType)) {
    case PinDataType::Float: parsed.number = parseFloat(textOrEmpty(d.name), value); break;
    case PinDataType::Enumeration: parsed.choice = parseChoice(d, value); break;
    case PinDataType::Text: parsed.text = value; break;
    case PinDataType::Word:
      parsed.word = static_cast<std::int32_t>(parseWhole(d, value, INT32_MIN, INT32_MAX, "int32"));
      break;
    case PinDataType::Byte:
      parsed.byte = static_cast<std::uint8_t>(parseWhole(d, value, 0, UINT8_MAX, "uint8"));
      break;
    // Pins found by pinByName as Settable do not get here; this covers callers that pass another
    // description.
    default: throw UserError(cannotGiveAValue(d));
  }
  return parsed;
}

std::map<std::int32_t, PinValue> assignedValues(const PinTableView& table,
                                                const std::vector<std::string>& assignments,
                                                const std::string& option) {
  std::map<std::int32_t, PinValue> values;
  for (const std::string& assignment : assignments) {
    const auto [name, value] = splitAssignment(assignment, option);
    const std::int32_t pin = pinByName(table, name, PinKind::Settable);
    // emplace keeps the first value and reports false when the index is already there. The value
    // is parsed before that, so a second assignment with a bad value is refused for the value, not
    // for the repetition.
    if (!values.emplace(pin, parsePinValue(table.pins()[pin], pin, value)).second) {
      throw UserError(option + " names " + quote(name) + " twice");
    }
  }
  return values;
}

void sendPinValue(ModuleHost& host, const PinValue& value) {
  switch (static_cast<PinDataType>(value.dataType)) {
    case PinDataType::Float: host.setFloat(value.pin, value.number); break;
    case PinDataType::Enumeration: host.setChoice(value.pin, value.choice); break;
    case PinDataType::Word: host.setWord(value.pin, value.word); break;
    case PinDataType::Byte: host.setByte(value.pin, value.byte); break;
    // parsePinValue lets five types through and four are handled above, so what remains is text.
    default: host.setText(value.pin, value.text); break;
  }
}

}  // namespace semhost

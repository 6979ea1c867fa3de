#include "host/hosting/pin_values.h"

#include "host/common/strict_number.h"
#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/pin_names.h"

namespace semhost {

using vornel::PinDataType;

namespace {

bool isOfKind(const vornel::PinDescription& d, PinKind kind) {
  if (kind == PinKind::AudioInput) {
    return isAudioInput(d);
  }
  return !isAudio(d);
}

std::string quotedList(const std::vector<std::string>& names) {
  if (names.empty()) return "none";
  std::string list;
  for (const auto& name : names) list += (list.empty() ? "\"" : ", \"") + name + "\"";
  return list;
}

std::string quote(const std::string& text) { return "\"" + echoed(text) + "\""; }

float parseFloat(const std::string& pinName, const std::string& value) {
  const auto number = parseFloatValue(value);
  if (!number) throw UserError("pin " + quote(pinName) + " takes a number, not " + quote(value));
  return *number;
}

// A choice index must name a listed choice; without a list any 16-bit index is taken.
std::optional<std::int64_t> choiceIndex(const std::string& value, std::size_t choiceCount) {
  if (choiceCount == 0) return parseWholeNumber(value, INT16_MIN, INT16_MAX);
  return parseWholeNumber(value, 0, static_cast<std::int64_t>(choiceCount) - 1);
}

std::int16_t parseChoice(const vornel::PinDescription& d, const std::string& value) {
  const std::vector<std::string> choices = choicesOf(d);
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
  return {text.substr(0, equals), text.substr(equals + 1)};
}

std::int32_t pinByName(const std::vector<vornel::PinDescription>& pins, const std::string& name,
                       PinKind kind) {
  std::vector<std::string> valid;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (!isOfKind(pins[i], kind)) continue;
    const std::string pinName = textOrEmpty(pins[i].name);
    if (pinName == name) return static_cast<std::int32_t>(i);
    valid.push_back(pinName);
  }
  const char* what = kind == PinKind::AudioInput ? "audio input pin" : "settable pin";
  throw UserError("the module has no " + std::string(what) + " " + quote(name) + "; its " + what +
                  "s are " + quotedList(valid));
}

PinValue parsePinValue(const vornel::PinDescription& d, std::int32_t pin,
                       const std::string& value) {
  PinValue parsed;
  parsed.pin = pin;
  parsed.dataType = d.dataType;
  switch (static_cast<PinDataType>(d.dataType)) {
    case PinDataType::Float: parsed.number = parseFloat(textOrEmpty(d.name), value); break;
    case PinDataType::Enumeration: parsed.choice = parseChoice(d, value); break;
    case PinDataType::Text: parsed.text = value; break;
    default:
      throw UserError("pin " + quote(textOrEmpty(d.name)) + " has data type " +
                      dataTypeName(d.dataType) + ", which semhost cannot set");
  }
  return parsed;
}

void sendPinValue(ModuleHost& host, const PinValue& value) {
  switch (static_cast<PinDataType>(value.dataType)) {
    case PinDataType::Float: host.setFloat(value.pin, value.number); break;
    case PinDataType::Enumeration: host.setChoice(value.pin, value.choice); break;
    default: host.setText(value.pin, value.text); break;
  }
}

}  // namespace semhost

/*
 * Builds the JSON description of a module: its own texts, then one object per pin in pin order.
 * Ordered JSON keeps the keys as they were inserted.
 */
#include "host/formats/info_json.h"

#include <nlohmann/json.hpp>

#include "host/pin_names.h"

namespace semhost {

namespace {

// A null pointer becomes JSON null, which keeps an absent text apart from an empty one.
nlohmann::ordered_json textOrNull(const char* text) {
  return text != nullptr ? nlohmann::ordered_json(text) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json pinJson(std::size_t index, const vornel::PinDescription& d) {
  nlohmann::ordered_json pin = {
      {"index", index},
      {"name", textOrNull(d.name)},
      {"direction", directionName(d.direction)},
      {"directionCode", d.direction},
      {"dataType", dataTypeName(d.dataType)},
      {"dataTypeCode", d.dataType},
      {"default", textOrNull(d.defaultText)},
      {"extra", textOrNull(d.extraText)},
      {"flags", d.flags},
  };
  // Other data types get no choices key at all, rather than an empty one.
  if (d.dataType == static_cast<std::int32_t>(vornel::PinDataType::Enumeration)) {
    pin["choices"] = choicesOf(d);
  }
  return pin;
}

}  // namespace

std::string infoJson(const ModuleInfo& info) {
  nlohmann::ordered_json pins = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < info.pins.size(); ++i) pins.push_back(pinJson(i, info.pins[i]));
  const nlohmann::ordered_json document = {
      {"name", info.name},       {"identifier", info.identifier}, {"version", info.version},
      {"about", info.aboutText}, {"pins", std::move(pins)},
  };
  // Bytes that are not valid UTF-8 become U+FFFD; the default handler would throw on them.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace semhost

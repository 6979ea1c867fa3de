/*
 * Turns one described module type into a JSON object for tools. infoJson walks the pin
 * descriptions and has pinJson build an object for each, with flagBitsJson and textOrNull filling
 * in parts of it; a second walk, over the table's entries, collects the repeats. All of it is read
 * from the ModuleInfo passed in, and nothing is kept between calls. ordered_json keeps the keys in
 * the order they are written here.
 */
#include "host/commands/info/info_json.h"

#include <nlohmann/json.hpp>

#include "host/hosting/pin_names.h"

namespace semhost {

namespace {

// A null pointer has to be caught first: building a JSON string from a null char pointer is
// undefined behaviour.
nlohmann::ordered_json textOrNull(const char* text) {
  return text != nullptr ? nlohmann::ordered_json(text) : nlohmann::ordered_json(nullptr);
}

// The set bits of the flags, each with the contract's name for it or null.
nlohmann::ordered_json flagBitsJson(std::int32_t flags) {
  nlohmann::ordered_json bits = nlohmann::ordered_json::array();
  for (const FlagBit& b : setFlagBits(flags)) {
    bits.push_back({{"bit", b.bit},
                    {"name", b.name.empty() ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(b.name)}});
  }
  return bits;
}

nlohmann::ordered_json pinJson(std::size_t index, std::int32_t entry,
                               const vornel::PinDescription& d) {
  nlohmann::ordered_json pin = {
      {"index", index},
      {"tableIndex", entry >= 0 ? nlohmann::ordered_json(entry) : nlohmann::ordered_json(nullptr)},
      {"name", textOrNull(d.name)},
      {"direction", directionName(d.direction)},
      {"directionCode", d.direction},
      {"dataType", dataTypeName(d.dataType)},
      {"dataTypeCode", d.dataType},
      {"default", textOrNull(d.defaultText)},
      {"extra", textOrNull(d.extraText)},
      {"flags", d.flags},
      {"flagBits", flagBitsJson(d.flags)},
  };
  // Other data types lack these two keys altogether instead of having them as null, so a reader
  // must test for the key. "default" still carries the module's raw text when no choice matches it
  // and defaultChoice is null.
  if (d.dataType == static_cast<std::int32_t>(vornel::PinDataType::Enumeration)) {
    pin["choices"] = choicesOf(d);
    const auto choice = defaultChoice(d);
    pin["defaultChoice"] = choice ? nlohmann::ordered_json(choice->name) : nullptr;
  }
  return pin;
}

}  // namespace

std::string infoJson(const ModuleInfo& info, std::int32_t moduleTypes) {
  const PinTableView& table = info.table;
  nlohmann::ordered_json pins = nlohmann::ordered_json::array();
  const auto& descriptions = table.descriptions();
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    pins.push_back(pinJson(i, table.entryOf(static_cast<std::int32_t>(i)), descriptions[i]));
  }
  nlohmann::ordered_json repeats = nlohmann::ordered_json::array();
  // If the last of five entries has a non-zero repeat and description 1, it adds tableIndex 4, the
  // name of pins()[4] and description 1.
  for (std::size_t i = 0; i < table.entries().size(); ++i) {
    if (table.entries()[i].repeat == 0) continue;
    repeats.push_back({{"tableIndex", i},
                       {"name", table.pins()[i].name},
                       {"description", table.entries()[i].description}});
  }
  const nlohmann::ordered_json document = {
      {"name", info.name},
      {"identifier", info.identifier},
      {"version", info.version},
      {"about", info.aboutText},
      {"moduleIndex", info.moduleIndex},
      {"moduleTypes", moduleTypes},
      {"pinCount", table.pinCount()},
      {"pins", std::move(pins)},
      {"repeats", std::move(repeats)},
  };
  // The default strict handler would throw on bytes that are not UTF-8, and one bad text would
  // lose the whole report.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace semhost

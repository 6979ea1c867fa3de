#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "abi/pin_description.h"
#include "host/hosting/pin_table_view.h"
#include "host/hosting/trace.h"
#include "host/loading/module_library.h"

namespace semhost {

// What a module type tells about itself before it runs: its properties and its pins.
struct ModuleInfo {
  std::int32_t moduleIndex = 0;  // the module type's index in its library
  std::string name;
  std::string identifier;
  std::string aboutText;
  std::int32_t version = 0;
  PinTableView table;  // texts point into the loaded library
};

// The most module types semhost asks a library about.
inline constexpr std::int32_t kMostModuleTypes = 1024;

// One module type's properties, as getModuleProperties gives them.
struct ModuleType {
  std::int32_t index;
  std::string name, identifier;
  std::int32_t version;
};

// The module types the library describes: getModuleProperties answers 1 for indices 0 to
// count - 1 (asked up to kMostModuleTypes). No instance is made.
std::vector<ModuleType> moduleTypes(ModuleLibrary& library);
std::int32_t countModuleTypes(ModuleLibrary& library);

// Asks the library for the properties of module type `moduleIndex` and for the descriptions of
// one instance of it (closed again), numbered by the table `pinCount` builds (see PinTableView).
// Throws UserError when getModuleProperties answers 0 or makeModule answers null. Every call is
// told to `trace` when there is one.
ModuleInfo readModuleInfo(ModuleLibrary& library, std::int32_t moduleIndex = 0,
                          std::optional<std::int32_t> pinCount = std::nullopt,
                          Trace* trace = nullptr);

// The text of a description's field, "" when the module left it null.
std::string textOrEmpty(const char* text);

// The choices of an enumeration pin, split at the commas of its extra text (none if unset).
std::vector<std::string> choicesOf(const vornel::PinDescription& pin);

}  // namespace semhost

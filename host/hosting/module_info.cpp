/*
 * Collects what a module type says about itself before it processes anything. Properties are asked
 * of the library by index, while pin descriptions need an instance, so readModuleInfo makes one in
 * a local ModuleHost, has it describe its pins and keeps a copy of the resulting table. The text
 * helpers turn the module's nullable C strings into strings and choice lists.
 */
#include "host/hosting/module_info.h"

#include "host/common/user_error.h"
#include "host/hosting/module_host.h"

namespace semhost {

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

// Empty pieces are kept, so a choice's position equals its index: "No,,Yes" gives three choices
// with "Yes" at 2, and an empty but non-null text gives one empty choice.
std::vector<std::string> choicesOf(const vornel::PinDescription& pin) {
  std::vector<std::string> choices;
  if (pin.dataType != static_cast<std::int32_t>(vornel::PinDataType::Enumeration) ||
      pin.extraText == nullptr) {
    return choices;
  }
  std::string current;
  for (const char* c = pin.extraText; *c != '\0'; ++c) {
    if (*c == ',') {
      choices.push_back(current);
      current.clear();
    } else {
      current += *c;
    }
  }
  choices.push_back(current);
  return choices;
}

std::vector<ModuleType> moduleTypes(ModuleLibrary& library) {
  std::vector<ModuleType> types;
  for (std::int32_t index = 0; index < kMostModuleTypes; ++index) {
    vornel::ModuleProperties properties{};
    // The first 0 ends the list, so indices are taken to run without gaps.
    if (library.getModuleProperties(index, &properties) == 0) break;
    types.push_back({index, textOrEmpty(properties.name), textOrEmpty(properties.identifier),
                     properties.version});
  }
  return types;
}

std::int32_t countModuleTypes(ModuleLibrary& library) {
  return static_cast<std::int32_t>(moduleTypes(library).size());
}

ModuleInfo readModuleInfo(ModuleLibrary& library, std::int32_t moduleIndex,
                          std::optional<std::int32_t> pinCount, Trace* trace) {
  vornel::ModuleProperties properties{};
  const std::int32_t described = library.getModuleProperties(moduleIndex, &properties);
  // Told before the check below, so that a refused call is in the trace too.
  if (trace != nullptr) trace->exportCall("getModuleProperties", moduleIndex, 0, described);
  if (described == 0) {
    throw UserError(library.path() + " has no module type " + std::to_string(moduleIndex) +
                    " (getModuleProperties answered 0)");
  }
  ModuleInfo info;
  info.moduleIndex = moduleIndex;
  info.name = textOrEmpty(properties.name);
  info.identifier = textOrEmpty(properties.identifier);
  info.aboutText = textOrEmpty(properties.aboutText);
  info.version = properties.version;
  HostOptions options;
  options.pinCount = pinCount;
  options.trace = trace;
  ModuleHost host(library, options);
  makeForCommand(host, library.path(), moduleIndex);
  host.describePins();
  // The copy outlives the local host, but the library must stay loaded for as long as the table's
  // texts are read.
  info.table = host.table();
  return info;
}

}  // namespace semhost

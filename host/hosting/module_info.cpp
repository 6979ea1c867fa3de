#include "host/hosting/module_info.h"

#include "host/common/user_error.h"
#include "host/hosting/module_host.h"

namespace semhost {

std::string textOrEmpty(const char* text) { return text != nullptr ? text : ""; }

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

ModuleInfo readModuleInfo(ModuleLibrary& library) {
  vornel::ModuleProperties properties{};
  if (library.getModuleProperties(0, &properties) == 0) {
    throw UserError(library.path() +
                    " refuses to describe itself (getModuleProperties answered 0)");
  }
  ModuleInfo info;
  info.name = textOrEmpty(properties.name);
  info.identifier = textOrEmpty(properties.identifier);
  info.aboutText = textOrEmpty(properties.aboutText);
  info.version = properties.version;
  ModuleHost host(library);
  makeForCommand(host, library.path());
  info.pins = host.describePins();
  return info;
}

}  // namespace semhost

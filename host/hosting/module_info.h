#pragma once

#include <memory>
#include <string>
#include <vector>

#include "abi/pin_description.h"
#include "host/loading/module_library.h"

namespace semhost {

// What a module tells about itself before it runs: its properties and its pin descriptions.
struct ModuleInfo {
  std::string name;
  std::string identifier;
  std::string aboutText;
  std::int32_t version = 0;
  std::vector<vornel::PinDescription> pins;  // texts point into the loaded library
};

// Asks the module for properties 0 and for the descriptions of one instance (closed again).
// Throws UserError when getModuleProperties answers 0 or makeModule(0, 1) answers null.
ModuleInfo readModuleInfo(ModuleLibrary& library);

// The text of a description's field, "" when the module left it null.
std::string textOrEmpty(const char* text);

// The choices of an enumeration pin, split at the commas of its extra text (none if unset).
std::vector<std::string> choicesOf(const vornel::PinDescription& pin);

}  // namespace semhost

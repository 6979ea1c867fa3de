#pragma once

#include <string>

#include "host/hosting/module_info.h"

namespace semhost {

// The module's properties and pins as one JSON object, indented by two spaces:
//   {"name", "identifier", "version", "about", "pins": [{"index", "name", "direction",
//    "directionCode", "dataType", "dataTypeCode", "default", "extra", "choices" (enumerations
//    only), "flags"}]}
// Texts the module left null are JSON null; bytes that are not UTF-8 become U+FFFD.
std::string infoJson(const ModuleInfo& info);

}  // namespace semhost

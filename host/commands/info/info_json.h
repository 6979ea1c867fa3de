#pragma once

#include <string>

#include "host/hosting/module_info.h"

namespace semhost {

// The module type's properties and pins as one JSON object, indented by two spaces:
//   {"name", "identifier", "version", "about", "moduleIndex", "moduleTypes" (of the library),
//    "pinCount" (reported to the module), "pins": [{"index" (of the description), "tableIndex"
//    (null when left out or past the pin count), "name", "direction", "directionCode",
//    "dataType", "dataTypeCode", "default", "extra", "choices" (enumerations only), "flags"}],
//    "repeats": [{"tableIndex", "name", "description" (the index of the one repeated)}]}
// Texts the module left null are JSON null; bytes that are not UTF-8 become U+FFFD.
std::string infoJson(const ModuleInfo& info, std::int32_t moduleTypes);

}  // namespace semhost

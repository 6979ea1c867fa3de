#pragma once

#include <ostream>

#include "host/module_library.h"

namespace semhost {

enum class InfoFormat { Text, Json };

// Prints the module's properties and its pins, as a table for people or as one JSON object for
// tools. Throws UserError when the module refuses to describe itself.
void runInfo(ModuleLibrary& library, InfoFormat format, std::ostream& out);

}  // namespace semhost

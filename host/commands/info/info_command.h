#pragma once

// semhost info, host/commands/info/: the command (info_command) and its JSON (info_json).

#include <ostream>

#include "host/loading/module_library.h"

namespace semhost {

enum class InfoFormat { Text, Json };

// Prints the module's properties and its pins, as a table for people or as one JSON object for
// tools. Throws UserError when the module refuses to describe itself.
void runInfo(ModuleLibrary& library, InfoFormat format, std::ostream& out);

}  // namespace semhost

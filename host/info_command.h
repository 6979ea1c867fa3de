#pragma once

#include <ostream>

#include "host/module_library.h"

namespace semhost {

// Prints the module's properties and a table of its pins. Answers the process exit status.
int runInfo(ModuleLibrary& library, std::ostream& out);

}  // namespace semhost

#pragma once

// semhost info, host/commands/info/: the command (info_command) and its JSON (info_json).

#include <ostream>

#include "host/common/module_options.h"
#include "host/common/output_file.h"
#include "host/loading/module_library.h"

namespace semhost {

enum class InfoFormat { Text, Json };

// Prints module type `choice.moduleIndex`'s properties and its pins, numbered by the table
// `choice.pinCount` builds, as a table for people or as one JSON object for tools; with
// `moduleNamed` false the text also says how many module types the library has. Throws
// UserError when the module refuses to describe itself.
// `trace` says where the calls between semhost and the module are traced: standard error, or
// `traceFile` (made beforehand by the supervising process, which puts it in place).
void runInfo(ModuleLibrary& library, InfoFormat format, const ModuleChoice& choice,
             bool moduleNamed, const TraceChoice& trace, OutputFile* traceFile, std::ostream& out);

}  // namespace semhost

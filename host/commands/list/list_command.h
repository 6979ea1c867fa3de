#pragma once

// semhost list, host/commands/list/: the command (list_command), the reading of each entry of a
// folder (module_folder) and the listing's JSON (list_json).

#include <ostream>
#include <string>

namespace semhost {

enum class ListFormat { Text, Json };

// Lists the files of `folder` (see listModuleFolder for which and how): one line each, as a
// table with a header, or one JSON object. A file that is no module, or that this semhost cannot
// load, is listed with the reason, and the listing goes on. Throws UserError when the folder
// cannot be read.
void runList(const std::string& folder, ListFormat format, std::ostream& out);

}  // namespace semhost

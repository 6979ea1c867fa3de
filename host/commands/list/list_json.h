#pragma once

#include <string>
#include <vector>

#include "host/commands/list/module_folder.h"

namespace semhost {

// A folder's listing as one JSON object, indented by two spaces:
//   {"folder", "semhost" (the kind this semhost loads), "files": [{"file", "build" (null for a
//    file that is no module, else {"format": "ELF" or "PE", "bits", "machine" (the header's
//    code), "littleEndian", "description"}), "loaded", "name", "identifier", "version" (of type 0,
//    null unless loaded), "types" ([{"index", "name", "identifier", "version"}] of every module
//    type, null unless loaded), "problem" (null, or why it is no module or was not loaded),
//    "loadedBy" (the semhost build that loads its kind, null when none does or it is no module)}]}
// Bytes that are not UTF-8 become U+FFFD.
std::string listJson(const std::string& folder, const std::vector<ListedFile>& files);

}  // namespace semhost

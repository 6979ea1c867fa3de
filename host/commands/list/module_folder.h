#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/hosting/module_info.h"
#include "host/loading/module_file.h"

namespace semhost {

// One file of a folder as `semhost list` sees it.
struct ListedFile {
  std::string file;                    // its name in the folder
  std::optional<ModuleFileKind> kind;  // read from its headers; unset for a file that is no module
  bool loaded = false;                 // this semhost loaded it and it described itself
  std::vector<ModuleType> types;       // when loaded: every module type, one at least
  // Why it is no module (kind unset), or why this semhost, whose kind it is, could not load it
  // or have it describe itself; "" otherwise.
  std::string problem;
};

// Every entry of `folder` that is not itself a folder, in byte order of their names: subfolders
// are not entered. Regular files (and links to them) are read: their kind from their headers,
// without loading; those of this semhost's kind are then loaded one at a time, asked for the
// properties of every module type (no instance is made) and unloaded again. Other entries (FIFOs,
// sockets, devices, dangling links) are named for what they are, never opened. Throws UserError
// when the folder cannot be read.
std::vector<ListedFile> listModuleFolder(const std::string& folder);

}  // namespace semhost

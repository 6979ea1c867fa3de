#pragma once

// semhost, host/loading/: a module file before and while it is loaded. module_file reads its
// ELF or PE headers without loading it; module_library loads it and finds the two exports.

#include <memory>
#include <string>

#include "abi/entry_points.h"

namespace semhost {

// A module library loaded from a file, with its two exported functions. Unloaded on destruction;
// every instance made from it must be closed first.
class ModuleLibrary {
 public:
  // Loads the library at `path`. On failure answers null and says why in `error`: the file is
  // not a loadable library, or it lacks one of the two exports.
  static std::unique_ptr<ModuleLibrary> load(const std::string& path, std::string& error);
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  const std::string& path() const { return path_; }
  vornel::GetModulePropertiesFn getModuleProperties = nullptr;
  vornel::MakeModuleFn makeModule = nullptr;

 private:
  ModuleLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
  void* handle_;
  std::string path_;
};

// Why the file at `path` is no module this build can load, read from its headers without loading
// it; "" when it may be one. ModuleLibrary::load asks this before the system's loader sees the
// file: a file cut short would fault when its segments are touched.
std::string unloadableBecause(const std::string& path);

// ModuleLibrary::load for the tool: throws UserError saying why the library cannot be loaded or
// why it is no module.
std::unique_ptr<ModuleLibrary> loadModule(const std::string& path);

}  // namespace semhost

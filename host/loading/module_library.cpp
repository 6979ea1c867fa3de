#include "host/loading/module_library.h"

#include "host/common/user_error.h"
#include "host/loading/module_file.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace semhost {

namespace {

#if defined(_WIN32)
void* openLibrary(const std::string& path, std::string& error) {
  HMODULE handle = LoadLibraryA(path.c_str());
  if (handle == nullptr)
    error = "cannot load " + path + ": error " + std::to_string(GetLastError());
  return reinterpret_cast<void*>(handle);
}
void* findSymbol(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void closeLibrary(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* openLibrary(const std::string& path, std::string& error) {
  // A path without a slash would make dlopen search the library path instead of the file named.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = dlerror();
  return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::string unloadableBecause(const std::string& path) {
  const ModuleFileCheck check = checkModuleFile(path);
  if (!check.kind) return path + ": " + check.problem;
  const ModuleFileKind own = thisBuildsKind();
  if (*check.kind == own) return "";
  const std::string advice = semhostFor(*check.kind);
  return path + " is a " + check.kind->describe() + " module; this semhost loads " +
         own.describe() +
         " modules only: " + (advice.empty() ? "no semhost build loads it" : "use " + advice);
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
  error = unloadableBecause(path);
  if (!error.empty()) return nullptr;
  void* handle = openLibrary(path, error);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<ModuleLibrary> library(new ModuleLibrary(handle, path));
  library->getModuleProperties = reinterpret_cast<vornel::GetModulePropertiesFn>(
      findSymbol(handle, vornel::kGetModulePropertiesName));
  library->makeModule =
      reinterpret_cast<vornel::MakeModuleFn>(findSymbol(handle, vornel::kMakeModuleName));
  if (library->getModuleProperties == nullptr || library->makeModule == nullptr) {
    error = path + " is not a module: it lacks getModuleProperties or makeModule";
    return nullptr;
  }
  return library;
}

ModuleLibrary::~ModuleLibrary() { closeLibrary(handle_); }

std::unique_ptr<ModuleLibrary> loadModule(const std::string& path) {
  std::string error;
  auto library = ModuleLibrary::load(path, error);
  if (library == nullptr) throw UserError(error);
  return library;
}

}  // namespace semhost

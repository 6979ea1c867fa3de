/*
 * Decides from a module file's headers whether this build can load it, then hands it to the
 * system's loader and looks up its two exports. Loading runs in a fixed order: unloadableBecause,
 * openLibrary, then findSymbol twice. Three small helpers, in a Windows and a dlopen form, hide
 * the platform, so the code below them deals in a plain handle and an error string. A failure
 * travels as text, which loadModule turns into a UserError.
 */
#include "host/loading/module_library.h"

#include "host/common/crash_guard.h"
#include "host/common/path_kind.h"
#include "host/common/supervised_child.h"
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
// The system's words for a Windows error, beside its number: "error 193 (... not a valid Win32
// application)".
std::string windowsError(DWORD code) {
  char words[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, words, sizeof words, nullptr);
  // System messages end in a full stop and a line break; trimming them lets the words sit inside
  // the brackets. Text trimmed to nothing leaves the number alone.
  while (length > 0 && (words[length - 1] == '\n' || words[length - 1] == '\r' ||
                        words[length - 1] == ' ' || words[length - 1] == '.')) {
    --length;
  }
  const std::string number = "error " + std::to_string(code);
  return length == 0 ? number : number + " (" + std::string(words, length) + ")";
}

void* openLibrary(const std::string& path, std::string& error) {
  // No dialog box for a file the loader cannot map.
  const UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE handle = LoadLibraryA(path.c_str());
  // Taken at once, because the SetErrorMode call that follows may replace the thread's last error.
  const DWORD code = GetLastError();
  SetErrorMode(previous);
  if (handle == nullptr) error = "cannot load " + path + ": " + windowsError(code);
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
  // RTLD_NOW makes an unresolved function fail here rather than at its first call, and RTLD_LOCAL
  // keeps the module's symbols from serving libraries loaded later.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) error = dlerror();
  return handle;
}
void* findSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void closeLibrary(void* handle) { dlclose(handle); }
#endif

}  // namespace

std::string unloadableBecause(const std::string& path) {
  // Looked at before it is opened: a FIFO or a device would block the read of its headers.
  try {
    requireRegularFile(path);
  } catch (const UserError& e) {
    return e.what();
  }
  const ModuleFileCheck check = checkModuleFile(path);
  if (!check.kind) return path + ": " + check.problem;
  const ModuleFileKind own = thisBuildsKind();
  // All four fields must match, so a file of the right format and width but another machine code
  // is turned away too.
  if (*check.kind == own) return "";
  const std::string advice = semhostFor(*check.kind);
  return path + " is a " + check.kind->describe() + " module; this semhost loads " +
         own.describe() +
         " modules only: " + (advice.empty() ? "no semhost build loads it" : "use " + advice);
}

std::unique_ptr<ModuleLibrary> ModuleLibrary::load(const std::string& path, std::string& error) {
  error = unloadableBecause(path);
  if (!error.empty()) return nullptr;
  CrashGuard::during("while the system loader loaded the module");
  void* handle = nullptr;
  {
    // This scope ends before the handle is looked at, so loaderMessages spans the loader's work
    // and not the symbol lookups.
    const LoaderMessages loaderMessages;
    handle = openLibrary(path, error);
  }
  if (handle == nullptr) return nullptr;
  // From here the library owns the handle: the early return for a lacking export unloads it
  // through the destructor.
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

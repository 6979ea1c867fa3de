/*
 * Reads a folder and finds out, entry by entry, what each file is. entriesOf collects and sorts
 * the entries, then listEntry checks each one's headers and passes those of this build's kind to
 * describeLoaded, which loads the module and asks for its types. Trouble with one entry ends up in
 * its `problem` and the walk goes on; only an unreadable folder throws.
 */
#include "host/commands/list/module_folder.h"

#include <algorithm>
#include <filesystem>

#include "abi/module_properties.h"
#include "host/common/crash_guard.h"
#include "host/common/path_kind.h"
#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/loading/module_library.h"

namespace semhost {

namespace fs = std::filesystem;

namespace {

// The entries that are listed, sorted by name.
std::vector<fs::directory_entry> entriesOf(const std::string& folder) {
  // With an error_code the filesystem calls report failure here instead of throwing their own
  // exception, so callers see only UserError.
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw UserError(folder + " is no folder");
  fs::directory_iterator it(folder, error);
  std::vector<fs::directory_entry> entries;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    // Kept apart from `error` so that an entry whose status cannot be read, such as a dangling
    // link, does not end the loop; it is listed like the others.
    std::error_code ignored;
    if (!it->is_directory(ignored)) entries.push_back(*it);
  }
  if (error) throw UserError("cannot read the folder " + folder + ": " + error.message());
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().string() < b.path().filename().string();
  });
  return entries;
}

// Why the loader refused the file, said of "it": the listing names the file already.
std::string refusal(const std::string& error, const std::string& path) {
  // For path "/m/a.so", "/m/a.so is too short" becomes "it is too short", and "/m/a.so: bad
  // symbol" becomes "it cannot be loaded: bad symbol", the + 2 skipping the colon and space.
  if (error.rfind(path + " ", 0) == 0) return "it" + error.substr(path.size());
  if (error.rfind(path + ": ", 0) == 0) {
    return "it cannot be loaded: " + error.substr(path.size() + 2);
  }
  return "it cannot be loaded: " + error;
}

void describeLoaded(ListedFile& listed, const std::string& path) {
  std::string error;
  const auto library = ModuleLibrary::load(path, error);
  if (library == nullptr) {
    listed.problem = refusal(error, path);
    return;
  }
  CrashGuard::during("while the listing asked a module for its properties");
  listed.types = moduleTypes(*library);
  if (listed.types.empty()) {
    listed.problem = "it refuses to describe itself (getModuleProperties answered 0)";
    return;
  }
  // Set last, so `loaded` implies that `types` is not empty; fileJson relies on this when it takes
  // the first type.
  listed.loaded = true;
}

ListedFile listEntry(const fs::directory_entry& entry) {
  ListedFile listed;
  listed.file = entry.path().filename().string();
  std::error_code error;
  const std::string path = entry.path().string();
  // This follows links, so a link to a regular file passes and is read like the file itself.
  if (!entry.is_regular_file(error)) {
    const PathKind kind = pathKind(path);
    listed.problem = kind == PathKind::Absent
                         ? "it is a link to nothing"
                         : std::string("it is not a regular file (it is ") + kindName(kind) + ")";
    return listed;
  }
  const ModuleFileCheck check = checkModuleFile(path);
  listed.kind = check.kind;
  listed.problem = check.problem;
  // An unset kind equals no kind, so a file that is no module is never loaded.
  if (check.kind == thisBuildsKind()) describeLoaded(listed, path);
  return listed;
}

}  // namespace

std::vector<ListedFile> listModuleFolder(const std::string& folder) {
  std::vector<ListedFile> files;
  for (const auto& entry : entriesOf(folder)) files.push_back(listEntry(entry));
  return files;
}

}  // namespace semhost

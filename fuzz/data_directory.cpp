/*
 * Gives the process one temporary directory, made on the first dataDirectory call and emptied and
 * removed by an exit handler registered at that moment.
 */
#include "fuzz/data_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_check.h"

namespace fuzz {

namespace {

std::string makeDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/vornel-fuzz-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, zero-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  check(mkdtemp(name.data()) != nullptr, "the data directory can be made");
  return name.data();
}

void removeDirectory() {
  // rmdir removes only an empty directory, so the files go first.
  emptyDataDirectory();
  rmdir(dataDirectory().c_str());
}

}  // namespace

// Never destroyed, so that the removal at exit can still name it.
const std::string& dataDirectory() {
  // The static's initialiser runs once, so the directory is made and the handler registered a
  // single time.
  static const std::string* directory = [] {
    auto* made = new std::string(makeDirectory());
    std::atexit(&removeDirectory);
    return made;
  }();
  return *directory;
}

void emptyDataDirectory() {
  DIR* dir = opendir(dataDirectory().c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((dataDirectory() + "/" + name).c_str());
  }
  closedir(dir);
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr, "the fuzz host can write its data files");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace fuzz

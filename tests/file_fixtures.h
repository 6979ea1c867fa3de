#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "host/common/temp_directory.h"
#include "queue_module/data_file/file_store.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#endif

// The directories that cmake/with-file-fixtures.sh makes, one per case, holding what the test
// programs cannot make themselves (FIFOs, symbolic links, files of another user); none when a
// program runs without that script, or when the script did not make that case.
inline std::optional<std::string> specialFiles(const std::string& row) {
  const char* root = std::getenv("VORNEL_SPECIAL_FILES");
  if (root == nullptr) return std::nullopt;
  const std::string directory = std::string(root) + "/" + row;
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return std::nullopt;
  return directory;
}

// The bytes of the regular file at a path, or none: the one reader of files the tests share.
using semhost::readFile;

// The names in a directory, sorted.
inline std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `call` on a thread of its own. A call that has not returned after `seconds` (an open
// waiting for the other end of a FIFO) fails the test and ends the program, so that it never
// hangs the suite.
template <typename Call>
void expectReturnsWithin(int seconds, Call call) {
  auto done = std::async(std::launch::async, call);
  if (done.wait_for(std::chrono::seconds(seconds)) == std::future_status::ready) return;
  ADD_FAILURE() << "still waiting after " << seconds << " s";
  std::fflush(stdout);
  std::_Exit(1);
}

// Whether a FIFO is at `path`. Under wine a FIFO is what GetFileAttributes cannot describe.
inline bool isFifo(const std::string& path) {
#if defined(_WIN32)
  return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES &&
         GetLastError() == ERROR_INVALID_PARAMETER;
#else
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
#endif
}

// Whether a symbolic link is at `path`; Windows programs under wine cannot tell, so there the
// answer is always yes and the tests see the link only through what it leads to.
inline bool isLinkWhereVisible(const std::string& path) {
#if defined(_WIN32)
  (void)path;
  return true;
#else
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
#endif
}

// Makes a directory the current one for the test's time.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::string& directory)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory);
  }
  ~CurrentDirectory() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// The names that saves leave behind when they are cut short.
inline bool isTemporaryName(const std::string& name) {
  return name.size() == vornel::kTemporaryNameLength &&
         name.rfind(vornel::kTemporaryPrefix, 0) == 0;
}

#if !defined(_WIN32)
// The file flags (FS_IOC_GETFLAGS) of `path`, or -1 when the file system has none.
inline int flagsOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  int flags = -1;
  if (fd < 0 || ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) close(fd);
  return flags;
}

inline bool setFlags(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const bool set = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return set;
}

// Makes a directory immutable, where the superuser may, for the guard's life: no file may be
// created in it, renamed or removed, but its files may still be written.
struct ImmutableDirectory {
  explicit ImmutableDirectory(const std::string& directory)
      : path(directory), flags(flagsOf(directory)) {
    made = geteuid() == 0 && flags >= 0 && setFlags(path, flags | FS_IMMUTABLE_FL);
  }
  ~ImmutableDirectory() {
    if (made) setFlags(path, flags);
  }
  std::string path;
  int flags;
  bool made = false;
};

// The text of a kernel setting, read to its end (its size says nothing).
inline std::string settingOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writable kernel setting: the loopback interface's alias.
inline constexpr char kLoopbackAlias[] = "/sys/class/net/lo/ifalias";

// How a check in a namespace of its own ended.
enum class InNamespace { Held, Broke, NoNamespace };

// Runs `check` (answering whether what it checks held) in a child process with a network and a
// mount namespace of its own, where /sys is the sysfs of that network namespace: its settings
// are the test's to change. NoNamespace where none can be made (not the superuser, or a
// container that forbids it).
template <typename Check>
InNamespace inNetworkNamespaceOfItsOwn(Check check) {
  constexpr int kNoNamespace = 77;
  const pid_t child = fork();
  if (child < 0) return InNamespace::Broke;
  if (child == 0) {
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0 ||
        mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0) {
      _exit(kNoNamespace);
    }
    _exit(check() ? 0 : 3);  // 1 and 2 may come from valgrind or the sanitizers
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return InNamespace::Broke;
  if (WEXITSTATUS(status) == kNoNamespace) return InNamespace::NoNamespace;
  return WEXITSTATUS(status) == 0 ? InNamespace::Held : InNamespace::Broke;
}
#endif

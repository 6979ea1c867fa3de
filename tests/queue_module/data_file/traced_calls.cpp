/*
 * Each wrapper adds a line to one shared list while the flag is on, then makes the real call. A
 * TracedCalls scope empties the list and raises the flag, and its end lowers it. Scopes share
 * both, so they must not overlap.
 */
#include "tests/queue_module/data_file/traced_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool tracing = false;
std::vector<std::string> traced;

// The path of what `fd` has open, as the kernel gives it ("." and the current directory for
// AT_FDCWD).
std::string pathOf(int fd) {
  char path[4096];
  const std::string link =
      fd == AT_FDCWD ? "/proc/self/cwd" : "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(link.c_str(), path, sizeof path);
  // readlink adds no terminating zero, so the returned length bounds the string; a failure (-1)
  // gives "?".
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : "?";
}

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __real_renameat(int fromDirectory, const char* from, int toDirectory,
                               const char* to);

extern "C" int __wrap_fsync(int fd) {
  // Noted before the real call, so a failing fsync is listed too and errno stays as that call left
  // it.
  if (tracing) traced.push_back("fsync " + pathOf(fd));
  return __real_fsync(fd);
}

extern "C" int __wrap_renameat(int fromDirectory, const char* from, int toDirectory,
                               const char* to) {
  if (tracing) {
    traced.push_back("rename " + pathOf(fromDirectory) + "/" + from + " " + pathOf(toDirectory) +
                     "/" + to);
  }
  return __real_renameat(fromDirectory, from, toDirectory, to);
}

TracedCalls::TracedCalls() {
  traced.clear();
  tracing = true;
}

TracedCalls::~TracedCalls() { tracing = false; }

const std::vector<std::string>& TracedCalls::calls() const { return traced; }

/*
 * Reads a regular file whole into a NUL-terminated buffer that FileText then owns, and replaces a
 * file by writing a temporary one, syncing it and renaming it over the path. Both use loops that
 * finish short transfers and retry calls a signal interrupted.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "queue_module/file_store.h"

namespace vornel {

namespace {

// Keeps trying a call that a signal interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

bool readAll(int fd, char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retryInterrupted([&] { return ::read(fd, bytes + done, size - done); });
    // Zero means the file ended before size bytes, so a file that shrank after fstat fails instead
    // of giving a short text.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retryInterrupted([&] { return ::write(fd, bytes + done, size - done); });
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool readWholeFile(const char* path, FileText& text) noexcept {
  // Emptied first, so a failed read leaves no earlier contents behind.
  text.adopt(nullptr, 0);
  const int fd = retryInterrupted([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return false;
  struct stat info;
  bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
            static_cast<std::uintmax_t>(info.st_size) < SIZE_MAX;
  char* bytes = nullptr;
  const auto size = ok ? static_cast<std::size_t>(info.st_size) : 0;
  // The SIZE_MAX check keeps size + 1 from wrapping; the extra byte holds the terminator and keeps
  // an empty file's request nonzero, so null means failure.
  if (ok) bytes = static_cast<char*>(std::malloc(size + 1));
  ok = bytes != nullptr && readAll(fd, bytes, size);
  ::close(fd);
  if (!ok) {
    std::free(bytes);
    return false;
  }
  bytes[size] = '\0';
  text.adopt(bytes, size);
  return true;
}

bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept {
  char temporary[4096];
  if (!temporaryPathFor(path, temporary, sizeof temporary)) return false;
  const int fd = retryInterrupted(
      [&] { return ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  if (fd < 0) return false;
  // Flushed before the rename, so that a crash never leaves a renamed but empty file.
  bool ok = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
  // close stands left of && so that it runs even after a failed write; its own error also prevents
  // the rename.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary, path) == 0;
  if (!ok) ::unlink(temporary);
  return ok;
}

bool deleteFile(const char* path) noexcept { return ::unlink(path) == 0; }

}  // namespace vornel

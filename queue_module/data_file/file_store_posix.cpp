#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "queue_module/data_file/file_store.h"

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

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool FileReader::open(const char* path) noexcept {
  if (handle_ >= 0) return false;
  const int fd = retryInterrupted([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

std::ptrdiff_t FileReader::read(char* into, std::size_t room) noexcept {
  if (handle_ < 0) return -1;
  const ssize_t n = retryInterrupted([&] { return ::read(static_cast<int>(handle_), into, room); });
  return n < 0 ? -1 : n;
}

bool readWholeFile(const char* path, FileText& text) noexcept {
  text.adopt(nullptr, 0);
  const int fd = retryInterrupted([&] { return ::open(path, O_RDONLY | O_CLOEXEC); });
  if (fd < 0) return false;
  struct stat info;
  const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
                     static_cast<std::uintmax_t>(info.st_size) < SIZE_MAX;
  const bool ok =
      sized && text.fill(static_cast<std::size_t>(info.st_size),
                         [&](char* bytes, std::size_t size) { return readAll(fd, bytes, size); });
  ::close(fd);
  return ok;
}

bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept {
  char temporary[4096];
  if (!temporaryPathFor(path, temporary, sizeof temporary)) return false;
  const int fd = retryInterrupted(
      [&] { return ::open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); });
  if (fd < 0) return false;
  // Flushed before the rename, so that a crash never leaves a renamed but empty file.
  bool ok = writeAll(fd, bytes, size) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temporary, path) == 0;
  if (!ok) ::unlink(temporary);
  return ok;
}

bool deleteFile(const char* path) noexcept { return ::unlink(path) == 0; }

}  // namespace vornel

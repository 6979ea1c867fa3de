#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "queue_module/data_file/file_store.h"

namespace vornel {

namespace {

// Flags of every open: no descriptor leaks into programs that the host starts, no terminal
// becomes the host's controlling terminal, and no open waits (for the other end of a FIFO).
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The longest chain of symbolic links a save follows (the kernel's own limit).
constexpr int kMaxLinks = 40;

// Keeps trying a call that a signal interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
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

bool fillRandom(unsigned char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = retryInterrupted([&] { return ::getrandom(bytes + done, size - done, 0); });
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the regular file at `path` for reading: what is there is looked at first, and the file
// opened must be that same regular file. -1 otherwise.
int openRegularFile(const char* path) {
  struct stat named;
  if (::stat(path, &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  const int fd = retryInterrupted([&] { return ::open(path, O_RDONLY | kOpenFlags); });
  if (fd < 0) return -1;
  struct stat opened;
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && sameFile(named, opened)) return fd;
  ::close(fd);
  return -1;
}

// The length of the directory part of `path`, its last '/' included; 0 for a name alone.
std::size_t directoryLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// The file that a save replaces: the data path with every symbolic link at its end followed.
struct Target {
  char path[PATH_MAX];
  bool exists;
  struct stat info;  // what the file was, when it exists
};

// Replaces the symbolic link at `path` with the path it names: its text, relative to the
// link's own directory unless it starts with '/'.
bool followLink(char* path) {
  char text[PATH_MAX];
  const ssize_t n = ::readlink(path, text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof text) return false;
  const std::size_t size = static_cast<std::size_t>(n);
  const std::size_t kept = text[0] == '/' ? 0 : directoryLength(path);
  if (kept + size >= PATH_MAX) return false;
  std::memcpy(path + kept, text, size);
  path[kept + size] = '\0';
  return true;
}

// Write permission as an open for writing meets it, except that a file without any write bit
// is read-only for the superuser too.
bool mayWrite(const Target& target) {
  return (target.info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         ::faccessat(AT_FDCWD, target.path, W_OK, AT_EACCESS) == 0;
}

// Finds what a save of `path` replaces. A link that dangles names the file the save creates,
// as a plain create through the link would. False when the save must not go ahead: anything
// but a regular file at the end of the links, a file this user may not write, a loop of links.
bool findTarget(const char* path, Target& target) {
  const std::size_t length = std::strlen(path);
  if (length == 0 || length >= sizeof target.path) return false;
  std::memcpy(target.path, path, length + 1);
  for (int links = 0;; ++links) {
    if (::lstat(target.path, &target.info) != 0) {
      target.exists = false;
      return errno == ENOENT;
    }
    if (!S_ISLNK(target.info.st_mode)) break;
    if (links == kMaxLinks || !followLink(target.path)) return false;
  }
  target.exists = true;
  return S_ISREG(target.info.st_mode) && mayWrite(target);
}

// Creates a temporary file in the directory of `target`; its path goes to `temporary`.
NewFile::Outcome createTemporaryBeside(const char* target, NewFile::Permissions permissions,
                                       char* temporary, NewFile& file) {
  const std::size_t directory = directoryLength(target);
  if (directory + kTemporaryNameLength >= PATH_MAX) return NewFile::Outcome::Failed;
  std::memcpy(temporary, target, directory);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char random[kTemporaryRandomLength];
    if (!fillRandom(random, sizeof random)) return NewFile::Outcome::Failed;
    spellTemporaryName(random, temporary + directory);
    const NewFile::Outcome outcome = file.create(temporary, permissions);
    if (outcome != NewFile::Outcome::Taken) return outcome;
  }
  return NewFile::Outcome::Failed;
}

// Gives the temporary the replaced file's permission bits, and its owner and group where this
// user may set them (the superuser may; others at least a group they belong to).
bool keepAccess(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // Neither: the file becomes this user's, as every file it creates does.
  }
  return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

// The plain create-or-truncate write, for a directory that takes no temporary. It is not
// atomic: a failure or a crash part-way leaves the old text partly overwritten. The new size is
// reserved first, so that a full disk or a quota fails before any old byte changes, and the old
// text is overwritten and then cut to the new size, never truncated ahead of the write.
bool writeInPlace(const Target& target, const char* bytes, std::size_t size) {
  if (size > static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max())) return false;
  const off_t length = static_cast<off_t>(size);
  // An existing file is opened without O_CREAT, which a sticky directory may refuse for
  // another user's file (protected_regular); for reading too, which the C library needs to
  // reserve the size on file systems that cannot do it themselves.
  const int create = target.exists ? 0 : O_CREAT;
  const int fd = retryInterrupted(
      [&] { return ::open(target.path, O_RDWR | create | O_NOFOLLOW | kOpenFlags, 0666); });
  if (fd < 0) return false;
  struct stat opened;
  bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            (!target.exists || sameFile(opened, target.info)) &&
            (size == 0 || ::posix_fallocate(fd, 0, length) == 0) && writeAll(fd, bytes, size) &&
            ::ftruncate(fd, length) == 0 && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  return ok;
}

// Flushes the directory that holds `path`, so that a rename in it survives a power cut. The
// file already has its new bytes whatever this answers, so nothing is reported.
void flushDirectoryOf(const char* path) {
  char directory[PATH_MAX] = ".";
  const std::size_t length = directoryLength(path);
  if (length > 0) {
    std::memcpy(directory, path, length);
    directory[length] = '\0';
  }
  const int fd =
      retryInterrupted([&] { return ::open(directory, O_RDONLY | O_DIRECTORY | kOpenFlags); });
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

FileReader::~FileReader() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool FileReader::open(const char* path) noexcept {
  if (handle_ >= 0) return false;
  const int fd = openRegularFile(path);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

std::ptrdiff_t FileReader::read(char* into, std::size_t room) noexcept {
  if (handle_ < 0) return -1;
  const ssize_t n = retryInterrupted([&] { return ::read(static_cast<int>(handle_), into, room); });
  return n < 0 ? -1 : n;
}

NewFile::~NewFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

NewFile::Outcome NewFile::create(const char* path, Permissions permissions) noexcept {
  if (handle_ >= 0) return Outcome::Failed;
  const mode_t mode = permissions == Permissions::Plain ? 0666 : 0600;
  const int fd = retryInterrupted(
      [&] { return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, mode); });
  if (fd >= 0) {
    handle_ = fd;
    return Outcome::Created;
  }
  if (errno == EEXIST) return Outcome::Taken;
  return errno == EACCES || errno == EPERM ? Outcome::Refused : Outcome::Failed;
}

bool NewFile::write(const char* bytes, std::size_t size) noexcept {
  const int fd = static_cast<int>(handle_);
  return handle_ >= 0 && writeAll(fd, bytes, size) && ::fsync(fd) == 0;
}

bool NewFile::close() noexcept {
  if (handle_ < 0) return false;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  return ::close(fd) == 0;
}

bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept {
  Target target;
  if (!findTarget(path, target)) return false;
  // Private until it has the replaced file's permissions; a new file starts as a plain create.
  const NewFile::Permissions permissions =
      target.exists ? NewFile::Permissions::OwnerOnly : NewFile::Permissions::Plain;
  char temporary[PATH_MAX];
  NewFile file;
  switch (createTemporaryBeside(target.path, permissions, temporary, file)) {
    case NewFile::Outcome::Created: break;
    case NewFile::Outcome::Refused: return writeInPlace(target, bytes, size);
    case NewFile::Outcome::Taken:
    case NewFile::Outcome::Failed: return false;
  }
  bool ok = (!target.exists || keepAccess(static_cast<int>(file.handle()), target.info)) &&
            file.write(bytes, size);
  ok = file.close() && ok;
  if (ok && ::rename(temporary, target.path) == 0) {
    flushDirectoryOf(target.path);
    return true;
  }
  // A directory may let this user create files but not replace another user's (the sticky
  // bit): the file itself may still be written.
  const bool renameRefused = ok && (errno == EACCES || errno == EPERM);
  ::unlink(temporary);
  return renameRefused && writeInPlace(target, bytes, size);
}

bool deleteFile(const char* path) noexcept {
  struct stat named;
  if (::lstat(path, &named) != 0 || !(S_ISREG(named.st_mode) || S_ISLNK(named.st_mode))) {
    return false;
  }
  return ::unlink(path) == 0;
}

}  // namespace vornel

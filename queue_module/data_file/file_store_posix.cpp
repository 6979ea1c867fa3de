#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "queue_module/data_file/file_store.h"

namespace vornel {

namespace {

// Flags of every open: no descriptor leaks into programs that the host starts, no terminal
// becomes the host's controlling terminal, and no open waits (for the other end of a FIFO).
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// How long a load or an in-place save waits for the lock that another holds: about a second.
constexpr int kLockAttempts = 1000;
constexpr long kLockPauseNs = 1'000'000;

// The access ACL, which a save must keep or not replace the file.
constexpr char kAccessAcl[] = "system.posix_acl_access";

// The file flags that a replacing file never takes over: it could not be renamed or written.
constexpr int kFlagsNotKept = FS_IMMUTABLE_FL | FS_APPEND_FL;

// Keeps trying a call that a signal interrupted.
template <typename Call>
auto retryInterrupted(Call call) {
  decltype(call()) result;
  do {
    result = call();
  } while (result < 0 && errno == EINTR);
  return result;
}

// A file descriptor, closed when it goes out of scope; -1 when none.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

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

// The path through which the kernel reaches the file of an open descriptor, whatever its names.
struct DescriptorPath {
  explicit DescriptorPath(int fd) { std::snprintf(text, sizeof text, "/proc/self/fd/%d", fd); }
  char text[32];
};

// Looks at what is at `path` through the kernel, which follows every link there as any open
// does (its protections of links and its permissions apply): a descriptor that neither reads
// nor writes, so that nothing, a device included, notices the look. -1 when nothing is there.
int lookAt(const char* path) {
  return retryInterrupted([&] { return ::open(path, O_PATH | O_CLOEXEC); });
}

// Opens the file of a descriptor from lookAt() for reading or writing (`access`), once it is
// known to be a regular file: the same file, whatever is at its path meanwhile.
int reopen(int looked, int access) {
  const DescriptorPath path(looked);
  return retryInterrupted([&] { return ::open(path.text, access | kOpenFlags); });
}

// Takes the lock of an open file (flock: it belongs to the open file, so two opens in one
// process exclude each other too), waiting about a second at most for another holder.
bool lockWithin(int fd, int operation) {
  for (int attempt = 1;; ++attempt) {
    if (::flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || attempt == kLockAttempts) return false;
    const struct timespec pause = {0, kLockPauseNs};
    ::nanosleep(&pause, nullptr);
  }
}

// Opens the regular file at `path` for reading, under a shared lock, so that no in-place save is
// part-way through it: only a regular file is ever opened. -1 otherwise.
int openRegularFile(const char* path) {
  const Descriptor looked(lookAt(path));
  struct stat named;
  if (!looked.valid() || ::fstat(looked.get(), &named) != 0 || !S_ISREG(named.st_mode)) return -1;
  Descriptor file(reopen(looked.get(), O_RDONLY));
  struct stat opened;
  if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !sameFile(named, opened) ||
      !lockWithin(file.get(), LOCK_SH)) {
    return -1;
  }
  return file.release();
}

// The length of the directory part of `path`, its last '/' included; 0 for a name alone.
std::size_t directoryLength(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// Opens the directory part of `path` ("." for a name alone) for the *at() calls, and copies the
// last part to `name`. False for a path that ends in '/' or whose directory cannot be reached.
bool openDirectoryOf(const char* path, Descriptor& directory, char* name) {
  const std::size_t length = directoryLength(path);
  const std::size_t nameLength = std::strlen(path + length);
  if (nameLength == 0 || nameLength > NAME_MAX || length >= PATH_MAX) return false;
  char part[PATH_MAX] = ".";
  if (length > 0) {
    std::memcpy(part, path, length);
    part[length] = '\0';
  }
  std::memcpy(name, path + length, nameLength + 1);
  directory.reset(retryInterrupted([&] { return ::open(part, O_PATH | O_DIRECTORY | O_CLOEXEC); }));
  return directory.valid();
}

// The file that a save replaces or creates: the file the kernel finds at the data path, by its
// name in its own directory (a link's target, not the link).
struct Target {
  Descriptor looked;     // from lookAt(), when the file exists
  Descriptor directory;  // its directory, for the *at() calls
  char name[NAME_MAX + 1];
  struct stat info;      // what the file was, when it exists
  bool created = false;  // made empty by this save, through a link that dangled

  bool exists() const { return looked.valid(); }
  // Whether the file still has its name, and nothing else has taken it, just before a rename.
  bool stillAtItsName() const {
    struct stat now;
    const int found = ::fstatat(directory.get(), name, &now, AT_SYMLINK_NOFOLLOW);
    if (!exists()) return found != 0 && errno == ENOENT;
    return found == 0 && sameFile(now, info);
  }
};

// Write permission as an open for writing through the data path meets it, except that a file
// without any write bit is read-only for the superuser too.
bool mayWrite(int looked, const struct stat& info) {
  const DescriptorPath path(looked);
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
         ::faccessat(AT_FDCWD, path.text, W_OK, AT_EACCESS) == 0;
}

// Where the file of `looked` has its name: its directory and its name there, as the kernel
// answers for the descriptor, checked to hold that same file.
bool findName(Target& target) {
  const DescriptorPath path(target.looked.get());
  char final[PATH_MAX];
  const ssize_t n = ::readlink(path.text, final, sizeof final);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof final || final[0] != '/') return false;
  final[n] = '\0';
  return openDirectoryOf(final, target.directory, target.name) && target.stillAtItsName();
}

// Creates the file that a link at `path` leads to but that is missing, through an open of the
// data path itself (so that the kernel's protections of links apply), as a plain create would.
bool createThroughDanglingLink(const char* path, Target& target) {
  Descriptor made(
      retryInterrupted([&] { return ::open(path, O_WRONLY | O_CREAT | kOpenFlags, 0666); }));
  if (!made.valid()) return false;
  target.looked.reset(lookAt(DescriptorPath(made.get()).text));
  target.created = true;
  return target.looked.valid();
}

// Finds what a save of `path` replaces. False when the save must not go ahead: anything but a
// regular file there, a file this user may not write, a link the kernel does not follow for
// this user.
bool findTarget(const char* path, Target& target) {
  if (*path == '\0') return false;
  target.looked.reset(lookAt(path));
  if (!target.exists()) {
    struct stat named;
    if (errno != ENOENT) return false;
    if (::lstat(path, &named) != 0) {
      return errno == ENOENT && openDirectoryOf(path, target.directory, target.name);
    }
    if (!S_ISLNK(named.st_mode) || !createThroughDanglingLink(path, target)) return false;
  }
  return ::fstat(target.looked.get(), &target.info) == 0 && S_ISREG(target.info.st_mode) &&
         mayWrite(target.looked.get(), target.info) && findName(target);
}

// Removes the empty file that a save made through a dangling link, when the save fails.
void removeWhatWasCreated(const Target& target) {
  struct stat now;
  if (target.created &&
      ::fstatat(target.directory.get(), target.name, &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      sameFile(now, target.info) && now.st_size == 0) {
    ::unlinkat(target.directory.get(), target.name, 0);
  }
}

// Creates a temporary file in the target's directory; its name there goes to `name`.
NewFile::Outcome createTemporaryBeside(const Target& target, NewFile::Permissions permissions,
                                       char* name, NewFile& file) {
  char path[PATH_MAX];
  const int directory =
      std::snprintf(path, sizeof path, "%s/", DescriptorPath(target.directory.get()).text);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    unsigned char random[kTemporaryRandomLength];
    if (!fillRandom(random, sizeof random)) return NewFile::Outcome::Failed;
    spellTemporaryName(random, path + directory);
    const NewFile::Outcome outcome = file.create(path, permissions);
    if (outcome != NewFile::Outcome::Taken) {
      std::memcpy(name, path + directory, kTemporaryNameLength + 1);
      return outcome;
    }
  }
  return NewFile::Outcome::Failed;
}

// Gives the temporary the replaced file's permission bits, and its owner and group where this
// user may set them (the superuser may; others at least a group they belong to). An ACL that
// the temporary took from its directory's default goes first: the file's own, if any, follows.
bool keepAccess(int fd, const struct stat& replaced) {
  if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
    // Neither: the file becomes this user's, as every file it creates does.
  }
  ::fremovexattr(fd, kAccessAcl);
  return ::fchmod(fd, replaced.st_mode & 07777) == 0;
}

// Bytes in malloc'd storage, freed when it goes out of scope.
struct Buffer {
  ~Buffer() { std::free(bytes); }
  bool resize(std::size_t size) {
    void* bigger = std::realloc(bytes, size == 0 ? 1 : size);
    if (bigger == nullptr) return false;
    bytes = static_cast<char*>(bigger);
    return true;
  }
  char* bytes = nullptr;
};

// Reads what `get(into, room)` answers (a size, -1 on failure, as the *xattr() calls do) into
// `buffer`, asking for the size first. Answers the size, -1 on failure.
template <typename Get>
ssize_t readSized(Buffer& buffer, Get get) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0 || !buffer.resize(static_cast<std::size_t>(size))) return -1;
    const ssize_t n = get(buffer.bytes, static_cast<std::size_t>(size));
    if (n >= 0 || errno != ERANGE) return n;  // ERANGE: it grew meanwhile
  }
  return -1;
}

// Whether a save must keep an extended attribute or not replace the file: the ACL and the
// user's own attributes. The others (trusted.*, security.*) are kept where this user may set
// them.
bool mustKeep(const char* attribute) {
  return std::strcmp(attribute, kAccessAcl) == 0 || std::strncmp(attribute, "user.", 5) == 0;
}

// Copies the extended attributes of the file at `from` (a path that reaches it) onto `to`.
bool keepAttributes(const char* from, int to) {
  Buffer names;
  const ssize_t size =
      readSized(names, [&](char* into, std::size_t room) { return ::listxattr(from, into, room); });
  if (size < 0) return errno == ENOTSUP;
  Buffer value;
  for (const char* name = names.bytes; name < names.bytes + size; name += std::strlen(name) + 1) {
    const ssize_t n = readSized(
        value, [&](char* into, std::size_t room) { return ::getxattr(from, name, into, room); });
    const bool kept =
        n >= 0 && ::fsetxattr(to, name, value.bytes, static_cast<std::size_t>(n), 0) == 0;
    if (!kept && mustKeep(name)) return false;
  }
  return true;
}

// Gives the temporary the replaced file's flags (FS_IOC_GETFLAGS), but for those that would
// stop a rename or a write, where the file system and this user may set them.
void keepFlags(int from, int to) {
  int flags = 0;
  int own = 0;
  if (::ioctl(from, FS_IOC_GETFLAGS, &flags) != 0 || ::ioctl(to, FS_IOC_GETFLAGS, &own) != 0)
    return;
  flags &= ~kFlagsNotKept;
  if (flags != own) ::ioctl(to, FS_IOC_SETFLAGS, &flags);
}

// Everything of the file that a new one taking its name keeps: permission bits, owner and
// group, ACL, extended attributes and file flags. False when the ACL or a user attribute
// cannot be kept.
bool keepWhatTheFileWas(const Target& target, int temporary) {
  if (!keepAccess(temporary, target.info)) return false;
  const DescriptorPath from(target.looked.get());
  if (!keepAttributes(from.text, temporary)) return false;
  const Descriptor readable(reopen(target.looked.get(), O_RDONLY));
  if (readable.valid()) keepFlags(readable.get(), temporary);
  return true;
}

// The file systems of disks (and of memory, tmpfs), where a file's bytes are only its bytes;
// proc, sysfs, debugfs, bpf, efivarfs, configfs and every other file system are not among them.
bool isOnDiskFileSystem(int fd) {
  static constexpr unsigned long kDiskFileSystems[] = {
      0xEF53,      // ext2, ext3, ext4
      0x58465342,  // xfs
      0x9123683E,  // btrfs
      0xF2F52010,  // f2fs
      0x01021994,  // tmpfs
      0x858458F6,  // ramfs
      0x3153464A,  // jfs
      0x52654973,  // reiserfs
      0xCA451A4E,  // bcachefs
      0x2FC12FC1,  // zfs
      0x794C7630,  // overlayfs
      0x4D44,      // vfat, msdos
      0x2011BAB0,  // exfat
      0x7366746E,  // ntfs3
      0x482B,      // hfsplus
      0x6969,      // nfs
      0xFF534D42,  // cifs
      0xFE534D42,  // smb2
  };
  struct statfs info;
  if (::fstatfs(fd, &info) != 0) return false;
  const auto type = static_cast<unsigned long>(info.f_type) & 0xFFFFFFFFu;
  for (const unsigned long disk : kDiskFileSystems) {
    if (type == disk) return true;
  }
  return false;
}

// The plain create-or-truncate write into the target itself, for a directory that takes no
// temporary or no rename, and for a file of several names. Only a regular file on a disk's file
// system, under the file's exclusive lock, so that in-place saves and loads never meet part-way.
// It is not atomic: a failure or a crash part-way leaves the old text partly overwritten. The
// new size is reserved first, so that a full disk or a quota fails before any old byte changes,
// and the old text is overwritten and then cut to the new size, never truncated ahead of the
// write.
bool writeInPlace(const Target& target, const char* bytes, std::size_t size) {
  if (size > static_cast<std::uintmax_t>(std::numeric_limits<off_t>::max())) return false;
  const off_t length = static_cast<off_t>(size);
  if (!target.exists() || !isOnDiskFileSystem(target.looked.get())) return false;
  // For reading too, which the C library needs to reserve the size on file systems that cannot
  // do it themselves.
  Descriptor file(reopen(target.looked.get(), O_RDWR));
  if (!file.valid()) file.reset(reopen(target.looked.get(), O_WRONLY));
  struct stat opened;
  bool ok = file.valid() && ::fstat(file.get(), &opened) == 0 && sameFile(opened, target.info) &&
            lockWithin(file.get(), LOCK_EX) &&
            (size == 0 || ::posix_fallocate(file.get(), 0, length) == 0) &&
            writeAll(file.get(), bytes, size) && ::ftruncate(file.get(), length) == 0 &&
            ::fsync(file.get()) == 0;
  ok = ::close(file.release()) == 0 && ok;
  return ok;
}

// A file of several names is rewritten in place when it is this user's, so that every name
// sees the new queue; another user's is replaced, its other names keeping the old one.
bool isSharedByNames(const Target& target) {
  return target.exists() && target.info.st_nlink > 1 && target.info.st_uid == ::geteuid() &&
         isOnDiskFileSystem(target.looked.get());
}

// Flushes the target's directory, so that a rename in it survives a power cut. The file already
// has its new bytes whatever this answers, so nothing is reported.
void flushDirectory(const Target& target) {
  const Descriptor directory(retryInterrupted(
      [&] { return ::openat(target.directory.get(), ".", O_RDONLY | O_DIRECTORY | kOpenFlags); }));
  if (directory.valid()) ::fsync(directory.get());
}

// Writes the bytes to a temporary beside the target, which then takes the target's name. Falls
// back to writing in place where the directory refuses the temporary or the rename.
bool replaceThroughTemporary(const Target& target, const char* bytes, std::size_t size) {
  // Private until it has the replaced file's permissions; a new file starts as a plain create.
  const NewFile::Permissions permissions =
      target.exists() ? NewFile::Permissions::OwnerOnly : NewFile::Permissions::Plain;
  char temporary[kTemporaryNameLength + 1];
  NewFile file;
  switch (createTemporaryBeside(target, permissions, temporary, file)) {
    case NewFile::Outcome::Created: break;
    case NewFile::Outcome::Refused: return writeInPlace(target, bytes, size);
    case NewFile::Outcome::Taken:
    case NewFile::Outcome::Failed: return false;
  }
  const int fd = static_cast<int>(file.handle());
  bool ok = (!target.exists() || keepWhatTheFileWas(target, fd)) && file.write(bytes, size);
  ok = file.close() && ok && target.stillAtItsName();
  const int directory = target.directory.get();
  if (ok && ::renameat(directory, temporary, directory, target.name) == 0) {
    flushDirectory(target);
    return true;
  }
  // A directory may let this user create files but not replace another user's (the sticky
  // bit): the file itself may still be written.
  const bool renameRefused = ok && (errno == EACCES || errno == EPERM);
  ::unlinkat(directory, temporary, 0);
  return renameRefused && writeInPlace(target, bytes, size);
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
  const bool saved = isSharedByNames(target) ? writeInPlace(target, bytes, size)
                                             : replaceThroughTemporary(target, bytes, size);
  if (!saved) removeWhatWasCreated(target);
  return saved;
}

// A link goes whatever it leads to; a regular file only when a save could replace it.
bool deleteFile(const char* path) noexcept {
  struct stat named;
  if (::lstat(path, &named) != 0) return false;
  if (S_ISREG(named.st_mode)) {
    const Descriptor looked(lookAt(path));
    struct stat info;
    if (!looked.valid() || ::fstat(looked.get(), &info) != 0 || !sameFile(info, named) ||
        !mayWrite(looked.get(), info)) {
      return false;
    }
  } else if (!S_ISLNK(named.st_mode)) {
    return false;
  }
  return ::unlink(path) == 0;
}

}  // namespace vornel

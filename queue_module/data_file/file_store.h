#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "queue_module/data_file/temporary_name.h"

namespace vornel {

// The data file's storage: reads, replacement and deletion of one file named by a
// zero-terminated path. No function throws or keeps anything open afterwards, and each reports
// failure only through its answer.
//
// What both platforms guarantee:
// - Only regular files are data files. A FIFO, a device or a directory at the path is never
//   opened as one (a read or a save of it fails, a delete leaves it), and nothing waits for
//   one. On POSIX (Linux) the kernel looks at the path (O_PATH, which opens nothing for reading
//   or writing) and only the regular file it found is then opened, through /proc/self/fd; on
//   Windows the opened file is checked to be a disk file, and the device names such as nul,
//   con or com1 are refused.
// - A symbolic link at the path is followed by reads and saves as the kernel follows it for this
//   user, its protection of links in sticky folders (fs.protected_symlinks) included: a save
//   replaces the file the link finally leads to (found by its device and inode at the name the
//   kernel gives for it, checked again just before the rename), or creates it where the link
//   dangles, through an open of the data path itself; the link stays. A delete removes the
//   link, never what it leads to. (Wine shows Windows programs no dangling link, so there a
//   save replaces one with the file; and its DeleteFile removes what a link leads to.)
// - What the file was: a replacing file keeps the replaced one's permission bits and, where this
//   user may set them, its owner and group. On POSIX also its ACL and its user.* attributes (a
//   save that cannot copy them leaves the old file), its trusted.* and security.* attributes
//   where this user may set them, and its file flags but immutable and append-only. On Windows
//   ReplaceFileW keeps its DACL, attributes, streams and creation time.
// - Locks: an in-place write holds the file's exclusive lock (POSIX flock, Windows LockFileEx),
//   a read its shared lock, so that neither meets an in-place write part-way, between
//   instances of one process too; a save or a read that cannot have the lock within about a
//   second fails and leaves the file as it is.
// - Sharing: on Windows the data file and every temporary are opened with share mode 0, so no
//   other opener may read, write or delete them meanwhile, and a file that another program
//   holds is not read; a save tries again for about a second while another program holds the
//   file it replaces. POSIX has no such exclusion: others may open the file at any time, and a
//   save puts a new file in its place, never changing the bytes of one that anyone has open
//   (except where it rewrites the file in place, below).
// - Flushing: a save writes its bytes to a new temporary file beside the file it replaces and
//   flushes them to the disk before the temporary takes the file's name, so that the name
//   always holds either the old bytes or all the new ones; on POSIX the directory is flushed
//   after the rename too, on Windows the move is written through. A file rewritten in place is
//   flushed too.

// A file open for reading in pieces, from a successful open() until the reader is destroyed.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the existing regular file at `path` for reading. False when it cannot be opened or is
  // not a regular file.
  bool open(const char* path) noexcept;
  // Reads the next bytes into `into`, which has room for `room` (at least 1) bytes: answers how
  // many were read, 0 at the end of the file, -1 when reading fails.
  std::ptrdiff_t read(char* into, std::size_t room) noexcept;

 private:
  std::intptr_t handle_ = -1;  // the open file descriptor or HANDLE, -1 when none
};

// Creates the file or replaces it with `size` bytes, keeping what the file was (above). The
// bytes go to a temporary file of a name of its own (kTemporaryPrefix, random characters,
// ".tmp") in the replaced file's directory, which replaces the file only once every byte is on
// the disk; a failed save removes it, and one that is cut short (the process killed) may leave
// it behind, never anything else.
// Refused, the old file staying as it was: a path that is not a regular file, a file without
// write permission (no write bit, or the read-only attribute, even for the superuser or an
// administrator), a file this user may not write, and a link the kernel does not follow for
// this user.
// The file is written in place instead (not atomic, but the new size is reserved first, so that
// a full disk fails before any old byte changes), only where it is a regular file on a disk's
// file system (Linux: ext2/3/4, xfs, btrfs, tmpfs and the like, never proc, sysfs or another
// pseudo file system; Windows: a fixed or removable volume) and under its exclusive lock:
// - where the directory does not let this user create the temporary or rename it over the file
//   (a file that may be written in a directory that may not, or a sticky one);
// - on POSIX, for a file of several names (hard links) that is this user's, so that every name
//   sees the new bytes; another user's is replaced, its other names keeping the old bytes, as
//   every file of several names is on Windows;
// - on Windows, for a link that dangles.
bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept;

// Deletes what is at `path` when it is a symbolic link (the link itself, whatever it leads to)
// or a regular file that replaceFile could replace; answers false when it cannot, or when
// anything else is there (a read-only file, another user's that this one may not write, a FIFO,
// a directory), which stays.
bool deleteFile(const char* path) noexcept;

// A file this process creates and writes, open from a successful create() until close() or
// destruction (which closes it, keeping the file).
class NewFile {
 public:
  enum class Outcome {
    Created,
    Taken,    // something is at the path already, and stays as it was
    Refused,  // the directory does not let this user create files
    Failed,   // any other reason
  };
  // The permissions a new file starts with: those a plain create gives (POSIX: 0666 less the
  // umask), or read and write for its owner only (POSIX; Windows files have no such bits).
  enum class Permissions { Plain, OwnerOnly };

  NewFile() = default;
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Creates `path` exclusively: whatever is already there (a file, a directory, a FIFO, or a
  // symbolic link, dangling or not, which is never followed) answers Taken and is not opened.
  // Windows: opened with share mode 0; there are no permission bits to start with.
  Outcome create(const char* path, Permissions permissions) noexcept;
#if defined(_WIN32)
  // The same for a path in the wide-character functions' own form.
  Outcome create(const wchar_t* path) noexcept;
#endif
  // Writes all `size` bytes, then flushes them to the disk.
  bool write(const char* bytes, std::size_t size) noexcept;
  // Closes the file; false when closing reports an error (a write that failed late).
  bool close() noexcept;
  // The open file descriptor or HANDLE, -1 when none.
  std::intptr_t handle() const noexcept { return handle_; }

 private:
  std::intptr_t handle_ = -1;
};

}  // namespace vornel

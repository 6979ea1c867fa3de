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
//   one: the path is looked at first, and the opened file is checked to be that same regular
//   file (on Windows a disk file; the device names such as nul, con or com1 are refused).
// - A symbolic link at the path is followed by reads and saves: a save replaces what the link
//   finally leads to, or creates it where the link dangles, and leaves the link itself; a delete
//   removes the link, never what it leads to. (Wine shows Windows programs no dangling link,
//   so there a save replaces one with the file; and its DeleteFile removes what a link leads
//   to.)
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

// Creates the file or replaces it with `size` bytes, keeping its permission bits (and, where
// this user may set them, its owner and group). The bytes go to a temporary file of a name of
// its own (kTemporaryPrefix, random characters, ".tmp") in the replaced file's directory, which
// replaces the file only once every byte is on the disk; a failed save removes it, and one that
// is cut short (the process killed) may leave it behind, never anything else.
// Refused, the old file staying as it was: a path that is not a regular file, a file without
// write permission (no write bit, or the read-only attribute, even for the superuser or an
// administrator) and a file this user may not write.
// Only where the directory does not let this user create the temporary or rename it over the
// file (a file that may be written in a directory that may not, or a sticky one), and on
// Windows for a link that dangles, is the file written in place instead: not atomic, but the
// new size is reserved first, so that a full disk fails before any old byte changes.
bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept;

// Deletes what is at `path` when it is a regular file or a symbolic link (the link itself);
// answers false when it cannot, or when anything else is there, which stays.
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

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace vornel {

// The whole contents of a file, zero-terminated, in storage the object owns.
class FileText {
 public:
  FileText() = default;
  ~FileText();
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;

  // Releases what it held and takes `bytes` (allocated with std::malloc, `size` bytes followed
  // by a zero byte).
  void adopt(char* bytes, std::size_t size) noexcept;
  // Releases what it held, then takes `size` bytes that `read(bytes, size)` writes into new
  // storage, followed by a zero byte. Answers false, holding nothing, when the storage cannot be
  // allocated or `read` answers false.
  template <typename Read>
  bool fill(std::size_t size, Read read) noexcept {
    adopt(nullptr, 0);
    char* bytes = static_cast<char*>(std::malloc(size + 1));
    if (bytes == nullptr || !read(bytes, size)) {
      std::free(bytes);
      return false;
    }
    bytes[size] = '\0';
    adopt(bytes, size);
    return true;
  }
  char* data() noexcept { return bytes_; }
  std::size_t size() const noexcept { return size_; }

 private:
  char* bytes_ = nullptr;
  std::size_t size_ = 0;
};

// The data file's storage: whole-file reads, safe replacement and deletion. Every function takes
// a zero-terminated path, opens the file without sharing it with other openers, keeps nothing
// open afterwards, never throws and reports failure only through its answer.

// A file open for reading in pieces, from a successful open() until the reader is destroyed.
class FileReader {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens the existing file at `path` for reading. False when it cannot be opened.
  bool open(const char* path) noexcept;
  // Reads the next bytes into `into`, which has room for `room` (at least 1) bytes: answers how
  // many were read, 0 at the end of the file, -1 when reading fails.
  std::ptrdiff_t read(char* into, std::size_t room) noexcept;

 private:
  std::intptr_t handle_ = -1;  // the open file descriptor or HANDLE, -1 when none
};

// Reads the whole file into `text`. Answers false, leaving `text` empty, when the file cannot be
// opened or read, or is too large to hold in memory.
bool readWholeFile(const char* path, FileText& text) noexcept;

// Creates the file or replaces it with `size` bytes. The bytes go to a temporary file beside it
// ("<path>.tmp"), which replaces the file only once every byte is written; on any failure the old
// file stays whole, the temporary is removed and the answer is false.
bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept;

// The temporary that replaceFile writes first: "<path>.tmp", in `out` of `room` bytes. False when
// it does not fit, and for an empty path, which names no file.
bool temporaryPathFor(const char* path, char* out, std::size_t room) noexcept;

// Deletes the file; answers false when it cannot.
bool deleteFile(const char* path) noexcept;

}  // namespace vornel

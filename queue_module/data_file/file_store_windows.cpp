#include <windows.h>

#include <cstdint>
#include <cstring>

#include "queue_module/data_file/file_store.h"

namespace vornel {

namespace {

// Opens a file with no sharing (share mode 0): no other opener may read, write or delete it
// while this one holds it.
HANDLE openUnshared(const char* path, DWORD access, DWORD disposition) {
  return ::CreateFileA(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The size of an open file when it fits in memory with a terminating zero byte; false otherwise
// (unknown, or too large for this process).
bool sizeInMemory(HANDLE file, std::size_t& size) {
  DWORD high = 0;
  const DWORD low = ::GetFileSize(file, &high);
  if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return false;
  const std::uint64_t total = (static_cast<std::uint64_t>(high) << 32) | low;
  if (total >= SIZE_MAX) return false;
  size = static_cast<std::size_t>(total);
  return true;
}

// ReadFile and WriteFile move at most a DWORD's worth of bytes per call.
DWORD chunkOf(std::size_t remaining) {
  constexpr std::size_t kMaxChunk = 0x40000000;
  return static_cast<DWORD>(remaining < kMaxChunk ? remaining : kMaxChunk);
}

bool readAll(HANDLE file, char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!::ReadFile(file, bytes + done, chunkOf(size - done), &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

bool writeAll(HANDLE file, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    DWORD n = 0;
    if (!::WriteFile(file, bytes + done, chunkOf(size - done), &n, nullptr) || n == 0) {
      return false;
    }
    done += n;
  }
  return true;
}

}  // namespace

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

FileReader::~FileReader() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

bool FileReader::open(const char* path) noexcept {
  if (handle_ != -1) return false;
  const HANDLE file = openUnshared(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::ptrdiff_t FileReader::read(char* into, std::size_t room) noexcept {
  if (handle_ == -1) return -1;
  DWORD n = 0;
  if (!::ReadFile(handleOf(handle_), into, chunkOf(room), &n, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(n);
}

bool readWholeFile(const char* path, FileText& text) noexcept {
  text.adopt(nullptr, 0);
  const HANDLE file = openUnshared(path, GENERIC_READ, OPEN_EXISTING);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::size_t size = 0;
  const bool ok = sizeInMemory(file, size) && text.fill(size, [&](char* bytes, std::size_t n) {
    return readAll(file, bytes, n);
  });
  ::CloseHandle(file);
  return ok;
}

bool replaceFile(const char* path, const char* bytes, std::size_t size) noexcept {
  char temporary[4096];
  if (!temporaryPathFor(path, temporary, sizeof temporary)) return false;
  const HANDLE file = openUnshared(temporary, GENERIC_WRITE, CREATE_ALWAYS);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Flushed before the move, so that a crash never leaves a moved but empty file.
  bool ok = writeAll(file, bytes, size) && ::FlushFileBuffers(file);
  ok = ::CloseHandle(file) && ok;
  ok = ok && ::MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) ::DeleteFileA(temporary);
  return ok;
}

bool deleteFile(const char* path) noexcept { return ::DeleteFileA(path) != 0; }

}  // namespace vornel

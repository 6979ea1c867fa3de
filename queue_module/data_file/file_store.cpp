/*
 * Frees or replaces owned malloc'd file bytes and builds a temporary path by appending a suffix.
 */
#include "queue_module/data_file/file_store.h"

#include <cstdlib>
#include <cstring>

namespace vornel {

FileText::~FileText() { std::free(bytes_); }

void FileText::adopt(char* bytes, std::size_t size) noexcept {
  std::free(bytes_);
  bytes_ = bytes;
  size_ = size;
}

bool temporaryPathFor(const char* path, char* out, std::size_t room) noexcept {
  static constexpr char kSuffix[] = ".tmp";
  const std::size_t length = std::strlen(path);
  // sizeof kSuffix is 5 with its terminator, so a 5-character path needs room 10.
  if (length == 0 || length + sizeof kSuffix > room) return false;
  std::memcpy(out, path, length);
  std::memcpy(out + length, kSuffix, sizeof kSuffix);
  return true;
}

}  // namespace vornel

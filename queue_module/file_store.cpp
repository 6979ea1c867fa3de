/*
 * Frees the malloc'd buffer on destruction or when adopt replaces it.
 */
#include "queue_module/file_store.h"

#include <cstdlib>

namespace vornel {

FileText::~FileText() { std::free(bytes_); }

void FileText::adopt(char* bytes, std::size_t size) noexcept {
  std::free(bytes_);
  bytes_ = bytes;
  size_ = size;
}

}  // namespace vornel

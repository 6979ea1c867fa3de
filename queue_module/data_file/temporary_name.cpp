/*
 * Spells a name purely from the caller's bytes, so equal bytes give equal names.
 */
#include "queue_module/data_file/temporary_name.h"

#include <cstring>

namespace vornel {

void spellTemporaryName(const unsigned char* random, char* name) noexcept {
  static constexpr char kKinds[] = "0123456789abcdefghijklmnopqrstuv";
  static_assert(sizeof kKinds - 1 == 32);
  static constexpr char kEnd[] = ".tmp";
  char* out = name;
  std::memcpy(out, kTemporaryPrefix, sizeof kTemporaryPrefix - 1);
  out += sizeof kTemporaryPrefix - 1;
  // The mask keeps the index within 0 to 31: byte 0xFF gives 31, 'v'.
  for (std::size_t i = 0; i < kTemporaryRandomLength; ++i) *out++ = kKinds[random[i] & 31];
  // Unlike the prefix copy, this size includes the terminating zero.
  std::memcpy(out, kEnd, sizeof kEnd);
}

}  // namespace vornel

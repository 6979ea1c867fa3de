/*
 * Moves samples as raw 32-bit patterns through memcpy, so NaN payloads survive and no aliasing
 * rule is broken.
 */
#include "bench/reference_loop.h"

#include <cstring>

std::uint32_t referenceLoop(const float* next, float* output, std::int32_t count,
                            std::uint32_t value) {
  std::uint32_t seen = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, next + i, sizeof bits);
    seen |= bits;
    std::memcpy(output + i, &value, sizeof value);
  }
  return seen;
}

void copyBlock(const float* from, float* to, std::int32_t count) {
  // `count` must not be negative: the cast would turn it into a huge size.
  std::memcpy(to, from, static_cast<std::size_t>(count) * sizeof(float));
}

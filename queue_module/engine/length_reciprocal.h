#pragma once

#include <cstdint>

namespace vornel::engine {

// The most pushes one dense chunk makes: 32 groups of 32 samples, and every rising edge follows a
// zero, so at most one edge in two samples.
inline constexpr std::int32_t kMostChunkPushes = 32 * 32 / 2;

// (position + pushes) mod length without a division, for 0 <= position < length and
// 0 <= pushes <= kMostChunkPushes, as a dense chunk moves the write position. Above
// kMostChunkPushes one subtraction is enough; up to it, `reciprocal` is ceil(2^20 / length) and
// the quotient (n * reciprocal) >> 20 is exact: with reciprocal * length = 2^20 + e, e < length,
// the error n * e / 2^20 stays below 1 / length as n * e < 1024 * 512 = 2^19.
class LengthReciprocal {
 public:
  // The reciprocal for `length` (at least 1), computed only when it differs from the last one's.
  std::uint32_t of(std::int32_t length) {
    if (length != length_) {
      length_ = length;
      value_ = length > kMostChunkPushes ? 0
                                         : ((1u << 20) + static_cast<std::uint32_t>(length) - 1) /
                                               static_cast<std::uint32_t>(length);
    }
    return value_;
  }

 private:
  std::int32_t length_ = 0;
  std::uint32_t value_ = 0;
};

// Unsigned, so that the sum holds for lengths up to the largest signed 32-bit one.
inline std::int32_t advance(std::int32_t position, std::int32_t pushes, std::int32_t length,
                            std::uint32_t reciprocal) {
  const auto moved = static_cast<std::uint32_t>(position) + static_cast<std::uint32_t>(pushes);
  const auto slots = static_cast<std::uint32_t>(length);
  if (moved < slots) return static_cast<std::int32_t>(moved);
  if (reciprocal == 0) return static_cast<std::int32_t>(moved - slots);
  const std::uint32_t quotient = (moved * reciprocal) >> 20;
  return static_cast<std::int32_t>(moved - quotient * slots);
}

}  // namespace vornel::engine

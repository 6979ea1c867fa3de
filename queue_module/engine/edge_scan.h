#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vornel::engine {

// Rising edges of "Next" looked for 32 samples at a time with SSE2 integer operations on the
// samples' bit patterns, so the answers are those of isZero and isPositive in every
// floating-point mode. The dense chunks take a group's edges whole from its zeros and its
// positive samples. No pointer needs any alignment.
//
// A rising edge is a positive sample after a zero one. Every rising edge is therefore a
// candidate: a sample that is not zero and follows a zero. The scan finds the zeros of a group
// in one pass; the few candidates are then checked for being positive one by one.
namespace edge_scan {

inline constexpr std::int32_t kGroup = 32;

inline __m128i doubled(const float* p) {
  const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_add_epi32(bits, bits);
}

// Bit k is set when next[k] is +0.0 or -0.0, for k in 0 .. 15. Reads next[0] .. next[15].
// Doubling drops the sign bit, so the zeros are the lanes that become 0; the saturating packs
// down to one byte per sample keep 0 as 0 and every other value away from 0.
inline std::uint32_t zeroSamples16(const float* next) {
  const __m128i low = _mm_packs_epi32(doubled(next), doubled(next + 4));
  const __m128i high = _mm_packs_epi32(doubled(next + 8), doubled(next + 12));
  const __m128i bytes = _mm_packs_epi16(low, high);
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
}

// Bit k is set when next[k] is +0.0 or -0.0, for k in 0 .. 31. Reads next[0] .. next[31].
inline std::uint32_t zeroSamples(const float* next) {
  return zeroSamples16(next) | (zeroSamples16(next + 16) << 16);
}

// Lanes of all ones where the sample at p is positive, as isPositive decides: n + 0x7FFFFFFF is
// n - 1 with its sign bit flipped, so the signed compare against 0xFF800000 is the unsigned test
// n - 1 < 0x7F800000. Reads p[0] .. p[3].
inline __m128i positiveLanes(const float* p) {
  const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i shifted = _mm_add_epi32(bits, _mm_set1_epi32(0x7FFFFFFF));
  return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(0xFF800000u)), shifted);
}

// Bit k is set when next[k] is positive, for k in 0 .. 15. Reads next[0] .. next[15]. The
// saturating packs keep the lanes' all ones and zeros.
inline std::uint32_t positiveSamples16(const float* next) {
  const __m128i low = _mm_packs_epi32(positiveLanes(next), positiveLanes(next + 4));
  const __m128i high = _mm_packs_epi32(positiveLanes(next + 8), positiveLanes(next + 12));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// Bit k is set when next[k] is positive, for k in 0 .. 31. Reads next[0] .. next[31].
inline std::uint32_t positiveSamples(const float* next) {
  return positiveSamples16(next) | (positiveSamples16(next + 16) << 16);
}

// The candidates of a group given its zeros: bit k is set when next[k] is not zero and the
// sample before it is. For k = 0 that is the sample before the group, told by `zeroBefore`: 1 when
// it is zero, else 0.
inline std::uint32_t nonZeroAfterZero(std::uint32_t zeros, std::uint32_t zeroBefore) {
  return ~zeros & ((zeros << 1) | zeroBefore);
}

// 1 when the group's last sample is zero, else 0: the next group's `zeroBefore`.
inline std::uint32_t lastZero(std::uint32_t zeros) { return zeros >> (kGroup - 1); }

// The bits of block q of a group's bits, for blocks of `width` samples: bit k for sample
// q * width + k.
template <std::int32_t width>
constexpr std::uint32_t blockBits(std::uint32_t bits, std::int32_t q) {
  return (bits >> (q * width)) & ((std::uint32_t{1} << width) - 1);
}

// The rising edges of a group, bit k for next[k], from its zeros and its positive samples; moves
// `zeroBefore` (as nonZeroAfterZero takes it) on to the next group.
inline std::uint32_t risingEdges(std::uint32_t zeros, std::uint32_t positives,
                                 std::uint32_t& zeroBefore) {
  const std::uint32_t edges = positives & nonZeroAfterZero(zeros, zeroBefore);
  zeroBefore = lastZero(zeros);
  return edges;
}

}  // namespace edge_scan
}  // namespace vornel::engine

#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vornel {

// Rising edges of "Next" found 16 samples at a time with SSE2 integer operations on the samples'
// bit patterns, so the answers are those of isPositive and isZero in every floating-point mode.
// No pointer needs any alignment. A rising edge at k is a positive next[k] after a zero next[k -
// 1].
namespace edge_scan {

inline constexpr std::int32_t kGroup = 16;

inline __m128i load4(const float* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// All ones in the lanes that are positive: (bits - 1) < 0x7F800000 unsigned, which is
// (bits + 0x7FFFFFFF) < 0xFF800000 signed, since SSE2 compares only signed.
inline __m128i positiveLanes(__m128i bits) {
  const __m128i shifted = _mm_add_epi32(bits, _mm_set1_epi32(0x7FFFFFFF));
  return _mm_cmplt_epi32(shifted, _mm_set1_epi32(static_cast<int>(0xFF800000u)));
}

// All ones in the lanes that are +0.0 or -0.0: the bits without the sign are 0.
inline __m128i zeroLanes(__m128i bits) {
  return _mm_cmpeq_epi32(_mm_add_epi32(bits, bits), _mm_setzero_si128());
}

inline __m128i risingLanes(const float* next) {
  return _mm_and_si128(positiveLanes(load4(next)), zeroLanes(load4(next - 1)));
}

// Bit k is set when next[k] is a rising edge, for k in 0 .. 15. Reads next[-1] .. next[15].
inline std::uint32_t risingEdges(const float* next) {
  const __m128i low = _mm_packs_epi32(risingLanes(next), risingLanes(next + 4));
  const __m128i high = _mm_packs_epi32(risingLanes(next + 8), risingLanes(next + 12));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high)));
}

// A cheap test that passes only when next[0] .. next[15] hold no rising edge: either every sample
// is zero, or next[-1] is not zero and no sample is (every high half is above 0 as a signed 16-bit
// number, which rules out both zeros). It may fail on blocks without edges (negative or subnormal
// "Next"); callers then ask risingEdges. Reads next[0] .. next[15]; `previousIsZero` is next[-1].
inline bool surelyNoRisingEdge(const float* next, bool previousIsZero) {
  const __m128i a = load4(next), b = load4(next + 4), c = load4(next + 8), d = load4(next + 12);
  if (previousIsZero) {
    const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
    return _mm_movemask_epi8(zeroLanes(any)) == 0xFFFF;
  }
  const __m128i lowest = _mm_min_epi16(_mm_min_epi16(a, b), _mm_min_epi16(c, d));
  constexpr int kHighHalves = 0xCCCC;  // bytes 2 and 3 of every lane
  return (_mm_movemask_epi8(_mm_cmpgt_epi16(lowest, _mm_setzero_si128())) & kHighHalves) ==
         kHighHalves;
}

}  // namespace edge_scan
}  // namespace vornel

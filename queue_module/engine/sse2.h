#pragma once

#ifndef VORNEL_TARGET_REGION
#error "sse2.h belongs inside the SSE2 target region (sse2.cpp)"
#endif

// The SSE2 path, the baseline every x86 build may assume: the group loop with four samples per
// register, moved as integer bits. Groups with many edges go through the same loop as any other
// group.
namespace vornel::engine::sse2 {

struct Lanes {
  using Vector = __m128i;
  static constexpr std::int32_t kWidth = 4;
  // No dense chunks: every group goes through the group loop.
  using DenseBlocks = void;

  static Vector splat(SampleBits bits) { return _mm_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm_cvtsi128_si32(bits));
  }

  static void store(float* p, Vector bits) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bits);
  }

  // Lane j of `before` for j < first, of `after` from lane `first` on, for first < kWidth.
  static Vector fromLane(Vector before, Vector after, std::int32_t first) {
    const __m128i taken = _mm_cmpgt_epi32(_mm_setr_epi32(1, 2, 3, 4), _mm_set1_epi32(first));
    return _mm_or_si128(_mm_and_si128(taken, after), _mm_andnot_si128(taken, before));
  }

  static std::uint32_t zeroSamples(const float* next) { return edge_scan::zeroSamples(next); }
};

}  // namespace vornel::engine::sse2

#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel {

// The group loop's vector operations on the SSE2 baseline that every x86 build may assume: four
// samples per register, moved as integer bits.
struct Sse2Lanes {
  using Vector = __m128i;
  static constexpr std::int32_t kWidth = 4;
  // Groups with many edges go through the same loop as any other group.
  static constexpr bool kDenseChunks = false;

  static Vector splat(SampleBits bits) { return _mm_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm_cvtsi128_si32(bits));
  }

  static void store(float* p, Vector bits) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bits);
  }

  static std::uint32_t zeroSamples(const float* next) { return edge_scan::zeroSamples(next); }
};

}  // namespace vornel

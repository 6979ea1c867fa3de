#pragma once

#include <immintrin.h>

#include <cstdint>

#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel {

// The group loop's vector operations with AVX2: eight samples per register, moved as integer
// bits. Only code compiled for AVX2 (inside the AVX2 engine's target region) may include
// this header, and only on a CPU that has AVX2 may it run.
struct Avx2Lanes {
  using Vector = __m256i;
  static constexpr std::int32_t kWidth = 8;
  // Groups with many edges start a dense chunk, which runDenseChunk runs.
  static constexpr bool kDenseChunks = true;
  static std::int32_t runDenseChunk(const float* next, const float* input, float* output,
                                    std::int32_t left, bool previousIsZero, Ring& ring);

  static Vector splat(SampleBits bits) { return _mm256_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bits)));
  }

  static void store(float* p, Vector bits) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bits);
  }

  static __m256i doubled(const float* p) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm256_add_epi32(bits, bits);
  }

  // Bit k is set when next[k] is +0.0 or -0.0, for k in 0 .. 31; reads next[0] .. next[31].
  // Doubling drops the sign bit, so the zeros are the lanes that become 0, and the saturating
  // packs keep 0 as 0 and every other value away from 0. The packs work within 128-bit halves,
  // which leaves the bytes in the order of samples 0-3, 8-11, 16-19, 24-27, 4-7, 12-15, 20-23,
  // 28-31; the permute puts them back in sample order.
  static std::uint32_t zeroSamples(const float* next) {
    const __m256i low = _mm256_packs_epi32(doubled(next), doubled(next + 8));
    const __m256i high = _mm256_packs_epi32(doubled(next + 16), doubled(next + 24));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packs_epi16(low, high),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i zero = _mm256_cmpeq_epi8(bytes, _mm256_setzero_si256());
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(zero));
  }
};

}  // namespace vornel

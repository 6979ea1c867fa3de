#pragma once

#include <immintrin.h>

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel {

// The group loop's vector operations with AVX-512: sixteen samples per register, moved as integer
// bits. Only code compiled for AVX-512F and BW (inside the AVX-512 engine's target region)
// may include this header, and only on a CPU that has them may it run.
struct Avx512Lanes {
  using Vector = __m512i;
  static constexpr std::int32_t kWidth = 16;
  // Groups with many edges start a dense chunk, which runDenseChunk runs.
  static constexpr bool kDenseChunks = true;
  static std::int32_t runDenseChunk(const float* next, const float* input, float* output,
                                    std::int32_t left, bool previousIsZero, Ring& ring);

  static Vector splat(SampleBits bits) { return _mm512_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm512_cvtsi512_si32(bits));
  }

  static void store(float* p, Vector bits) { _mm512_storeu_si512(p, bits); }

  // Bit k is set when next[k] is +0.0 or -0.0 (no bit but the sign set), for k in 0 .. 31;
  // reads next[0] .. next[31].
  static std::uint32_t zeroSamples(const float* next) {
    const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
    const __mmask16 low = _mm512_testn_epi32_mask(_mm512_loadu_si512(next), magnitude);
    const __mmask16 high = _mm512_testn_epi32_mask(_mm512_loadu_si512(next + 16), magnitude);
    return _cvtmask32_u32(_mm512_kunpackw(high, low));
  }
};

}  // namespace vornel

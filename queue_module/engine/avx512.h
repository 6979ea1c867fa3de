#pragma once

#ifndef VORNEL_TARGET_REGION
#error "avx512.h belongs inside the AVX-512 target region (avx512.cpp)"
#endif

// The AVX-512 path, for CPUs with AVX-512F, BW and VPOPCNTDQ and POPCNT whose operating system
// saves the AVX, opmask and ZMM state: the group loop on registers of sixteen samples, with dense
// chunks of edges through compresses and permutes. Compresses, permutes and integer moves copy
// the bits unchanged.
namespace vornel::engine::avx512 {

// A dense chunk's operations on blocks of sixteen samples: integer compares on the bits decide the
// edges into a mask, a compress packs the pushed "Input" samples, and a permute by each lane's
// count of edges spreads the fronts over "Output".
struct Blocks {
  using Vector = __m512i;
  static constexpr std::int32_t kWidth = 16;

  static Vector load(const void* p) { return _mm512_loadu_si512(p); }

  static void store(void* p, Vector bits) { _mm512_storeu_si512(p, bits); }

  static Vector zero() { return _mm512_setzero_si512(); }

  // Lane j takes lane lanes[j] of `bits`. (The zero-masking form with every lane kept is the
  // plain permute; the plain intrinsic's undefined merge source trips g++ 12's -Wuninitialized.)
  static Vector permute(Vector lanes, Vector bits) {
    return _mm512_maskz_permutexvar_epi32(0xFFFF, lanes, bits);
  }

  // Bit j is set when sample j of `samples` is positive and lane j of `before` (the sample
  // before it) is zero, as isPositive and isZero decide: n - 1 < 0x7F800000 unsigned, and no
  // bit but the sign set.
  static std::uint32_t risingEdges(Vector samples, Vector before) {
    const __mmask16 zeroBefore = _mm512_testn_epi32_mask(before, _mm512_set1_epi32(0x7FFFFFFF));
    const __m512i lessOne = _mm512_sub_epi32(samples, _mm512_set1_epi32(1));
    return _mm512_mask_cmplt_epu32_mask(zeroBefore, lessOne, _mm512_set1_epi32(0x7F800000));
  }

  // The samples before next[0 .. 15]: a zero or a one in lane 0 as `previousIsZero` says, then
  // next[0 .. 14]. Nothing before next[0] is read.
  static Vector firstBefore(const float* next, bool previousIsZero) {
    const __m512i lanesBefore =
        _mm512_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);
    const __m512i moved = permute(lanesBefore, load(next));
    return _mm512_mask_set1_epi32(moved, 1, previousIsZero ? 0 : 1);
  }

  static std::int32_t pushesIn(std::uint32_t edges) {
    return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
  }

  // Writes input[k] for every edge k of the block to pushed[0 ..], in order, then zeros up to
  // pushed[15].
  static void compact(const float* input, std::uint32_t edges, SampleBits* pushed) {
    store(pushed, _mm512_maskz_compress_epi32(static_cast<__mmask16>(edges), load(input)));
  }

  // Writes output[k] = fronts[edges at or before k] for the block's sixteen samples; reads
  // fronts[0 .. 15]. No two edges are next to each other (an edge follows a zero, and is not
  // zero itself), so no count exceeds eight.
  static void spread(const SampleBits* fronts, std::uint32_t edges, float* output) {
    const __m512i atOrBefore =
        _mm512_setr_epi32(0x1, 0x3, 0x7, 0xF, 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF,
                          0x1FFF, 0x3FFF, 0x7FFF, 0xFFFF);
    const __m512i counts = _mm512_popcnt_epi32(
        _mm512_and_si512(_mm512_set1_epi32(static_cast<int>(edges)), atOrBefore));
    store(output, permute(counts, load(fronts)));
  }
};

// The group loop's operations: sixteen samples per register.
struct Lanes {
  using Vector = __m512i;
  static constexpr std::int32_t kWidth = 16;
  // Groups with many edges start a dense chunk, which runDenseChunk runs (in avx512.cpp).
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

}  // namespace vornel::engine::avx512

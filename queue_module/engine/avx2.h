#pragma once

#ifndef VORNEL_TARGET_REGION
#error "avx2.h belongs inside the AVX2 target region (avx2.cpp)"
#endif

// The AVX2 path, for CPUs with AVX2 and POPCNT whose operating system saves the AVX state: the
// group loop on registers of eight samples, with dense chunks of edges through permutes.
// Permutes and integer moves copy the bits unchanged.
namespace vornel::engine::avx2 {

// What the permutes do with eight samples whose edge bits are t, one row of 64 bytes per t.
struct alignas(64) PermuteRow {
  // The lanes whose bits are set in t, in lane order, then lane 0 again.
  std::uint32_t compact[8];
  // Lane j takes the front after the pushes at lanes 0 .. j: fronts[that many]. No two edges are
  // next to each other (an edge follows a zero, and is not zero itself), so no more than four
  // follow the block's first front and the eight fronts from it reach every one; rows of
  // patterns that cannot occur stay within the eight.
  std::uint32_t spread[8];
};

struct PermuteRows {
  PermuteRow row[256];
};

consteval PermuteRow makePermuteRow(std::int32_t t) {
  PermuteRow row{};
  std::int32_t packed = 0;
  for (std::int32_t lane = 0; lane < 8; ++lane) {
    if ((t >> lane) & 1) row.compact[packed++] = static_cast<std::uint32_t>(lane);
    row.spread[lane] = static_cast<std::uint32_t>(packed & 7);
  }
  return row;
}

consteval PermuteRows makePermuteRows() {
  PermuteRows rows{};
  for (std::int32_t t = 0; t < 256; ++t) rows.row[t] = makePermuteRow(t);
  return rows;
}

inline constexpr PermuteRows kPermuteRows = makePermuteRows();

// A dense chunk's operations on blocks of eight samples: integer compares on the bits decide the
// edges, and permutes chosen by the block's edge bits from kPermuteRows pack the pushed "Input"
// samples and spread the fronts over "Output".
struct Blocks {
  using Vector = __m256i;
  static constexpr std::int32_t kWidth = 8;

  static Vector load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

  static void store(void* p, Vector bits) { _mm256_storeu_si256(static_cast<__m256i*>(p), bits); }

  static Vector zero() { return _mm256_setzero_si256(); }

  // Bit j is set when sample j of `samples` is positive and lane j of `before` (the sample
  // before it) is zero, as isPositive and isZero decide: doubling drops the sign, and
  // n + 0x7FFFFFFF is n - 1 with its sign bit flipped, so the signed compare against 0xFF800000
  // is the unsigned test n - 1 < 0x7F800000.
  static std::uint32_t risingEdges(Vector samples, Vector before) {
    const __m256i zeroBefore =
        _mm256_cmpeq_epi32(_mm256_add_epi32(before, before), _mm256_setzero_si256());
    const __m256i shifted = _mm256_add_epi32(samples, _mm256_set1_epi32(0x7FFFFFFF));
    const __m256i positive =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(0xFF800000u)), shifted);
    return static_cast<std::uint32_t>(
        _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(zeroBefore, positive))));
  }

  // The samples before next[0 .. 7]: a zero or a one in lane 0 as `previousIsZero` says, then
  // next[0 .. 6]. Nothing before next[0] is read.
  static Vector firstBefore(const float* next, bool previousIsZero) {
    const __m256i moved =
        _mm256_permutevar8x32_epi32(load(next), _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    return _mm256_blend_epi32(moved, _mm256_set1_epi32(previousIsZero ? 0 : 1), 1);
  }

  static std::int32_t pushesIn(std::uint32_t edges) {
    return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
  }

  static __m256i lanes(const std::uint32_t* table) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(table));
  }

  // Writes input[k] for every edge k of the block to pushed[0 ..], in order, then other samples
  // of the block up to pushed[7].
  static void compact(const float* input, std::uint32_t edges, SampleBits* pushed) {
    store(pushed, _mm256_permutevar8x32_epi32(load(input), lanes(kPermuteRows.row[edges].compact)));
  }

  // Writes output[k] = fronts[edges at or before k] for the block's eight samples; reads
  // fronts[0 .. 7].
  static void spread(const SampleBits* fronts, std::uint32_t edges, float* output) {
    store(output, _mm256_permutevar8x32_epi32(load(fronts), lanes(kPermuteRows.row[edges].spread)));
  }
};

// The group loop's operations: eight samples per register.
struct Lanes {
  using Vector = __m256i;
  static constexpr std::int32_t kWidth = 8;
  // Groups with many edges start a dense chunk, which runDenseChunk runs (in avx2.cpp).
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

}  // namespace vornel::engine::avx2

#pragma once

#ifndef VORNEL_TARGET_REGION
#error "avx2.h belongs inside the AVX2 target region (avx2.cpp)"
#endif

// The AVX2 path, for CPUs with AVX2 and POPCNT whose operating system saves the AVX state: the
// group loop on registers of eight samples, with dense chunks of edges through permutes.
// Permutes and integer moves copy the bits unchanged.
namespace vornel::engine::avx2 {

// A dense chunk's operations on blocks of eight samples: integer compares on the bits of 32
// samples at a time decide the edges, and permutes chosen by the block's edge bits from
// kPermuteRows pack the pushed "Input" samples and spread the fronts over "Output".
struct Blocks : dense_chunk::MaskEdges<Blocks> {
  using Vector = __m256i;
  static constexpr std::int32_t kWidth = 8;

  static Vector load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

  static void store(void* p, Vector bits) { _mm256_storeu_si256(static_cast<__m256i*>(p), bits); }

  static Vector zero() { return _mm256_setzero_si256(); }

  static __m256i doubled(const float* p) {
    const __m256i bits = load(p);
    return _mm256_add_epi32(bits, bits);
  }

  // Lanes of all ones where the sample at p is positive, as isPositive decides: n + 0x7FFFFFFF is
  // n - 1 with its sign bit flipped, so the signed compare against 0xFF800000 is the unsigned
  // test n - 1 < 0x7F800000. Reads p[0] .. p[7].
  static __m256i positiveLanes(const float* p) {
    const __m256i shifted = _mm256_add_epi32(load(p), _mm256_set1_epi32(0x7FFFFFFF));
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(0xFF800000u)), shifted);
  }

  // The 32 lanes of four registers as one byte each, in lane order: the saturating packs keep 0
  // as 0, every other value away from 0 and the sign of each. They work within 128-bit halves,
  // which leaves the bytes in the order of lanes 0-3, 8-11, 16-19, 24-27, 4-7, 12-15, 20-23,
  // 28-31; the permute puts them back in order.
  static __m256i packedBytes(__m256i a, __m256i b, __m256i c, __m256i d) {
    return _mm256_permutevar8x32_epi32(
        _mm256_packs_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d)),
        _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
  }

  // Bit k is set when next[k] is +0.0 or -0.0, for k in 0 .. 31; reads next[0] .. next[31].
  // Doubling drops the sign bit, so the zeros are the lanes that become 0.
  static std::uint32_t zeroSamples(const float* next) {
    const __m256i bytes =
        packedBytes(doubled(next), doubled(next + 8), doubled(next + 16), doubled(next + 24));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, _mm256_setzero_si256())));
  }

  // Bit k is set when next[k] is positive, for k in 0 .. 31; reads next[0] .. next[31].
  static std::uint32_t positiveSamples(const float* next) {
    const __m256i bytes = packedBytes(positiveLanes(next), positiveLanes(next + 8),
                                      positiveLanes(next + 16), positiveLanes(next + 24));
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes));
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
  // Groups with many edges start a dense chunk over blocks of these operations.
  using DenseBlocks = Blocks;

  static Vector splat(SampleBits bits) { return _mm256_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm_cvtsi128_si32(_mm256_castsi256_si128(bits)));
  }

  static void store(float* p, Vector bits) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bits);
  }

  // Lane j of `before` for j < first, of `after` from lane `first` on, for first < kWidth.
  static Vector fromLane(Vector before, Vector after, std::int32_t first) {
    const __m256i lanePlusOne = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    return _mm256_blendv_epi8(before, after,
                              _mm256_cmpgt_epi32(lanePlusOne, _mm256_set1_epi32(first)));
  }

  static std::uint32_t zeroSamples(const float* next) { return Blocks::zeroSamples(next); }
};

}  // namespace vornel::engine::avx2

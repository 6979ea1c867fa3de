#pragma once

#include <immintrin.h>

#include <bit>
#include <cstdint>

#include "queue_module/engine/sample_bits.h"

namespace vornel {

// What the permutes do with eight samples whose edge bits are t, one row of 64 bytes per t.
struct alignas(64) Avx2PermuteRow {
  // The lanes whose bits are set in t, in lane order, then lane 0 again.
  std::uint32_t compact[8];
  // Lane j takes the front after the pushes at lanes 0 .. j: fronts[that many]. No two edges are
  // next to each other (an edge follows a zero, and is not zero itself), so no more than four
  // follow the block's first front and the eight fronts from it reach every one; rows of
  // patterns that cannot occur stay within the eight.
  std::uint32_t spread[8];
};

struct Avx2PermuteRows {
  Avx2PermuteRow row[256];
};

constexpr Avx2PermuteRow makeAvx2PermuteRow(std::int32_t t) {
  Avx2PermuteRow row{};
  std::int32_t packed = 0;
  for (std::int32_t lane = 0; lane < 8; ++lane) {
    if ((t >> lane) & 1) row.compact[packed++] = static_cast<std::uint32_t>(lane);
    row.spread[lane] = static_cast<std::uint32_t>(packed & 7);
  }
  return row;
}

constexpr Avx2PermuteRows makeAvx2PermuteRows() {
  Avx2PermuteRows rows{};
  for (std::int32_t t = 0; t < 256; ++t) rows.row[t] = makeAvx2PermuteRow(t);
  return rows;
}

inline constexpr Avx2PermuteRows kAvx2PermuteRows = makeAvx2PermuteRows();

// A dense chunk's operations on blocks of eight samples with AVX2: integer compares on the bits
// decide the edges, and permutes chosen by the block's edge bits from a table pack the pushed
// "Input" samples and spread the fronts over "Output". Permutes and integer moves copy the bits
// unchanged. Only code compiled for AVX2 (inside a target region, see target_region.h) may include
// this header, and only on a CPU that has AVX2 and POPCNT may it run.
struct Avx2Blocks {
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
    store(pushed,
          _mm256_permutevar8x32_epi32(load(input), lanes(kAvx2PermuteRows.row[edges].compact)));
  }

  // Writes output[k] = fronts[edges at or before k] for the block's eight samples; reads
  // fronts[0 .. 7].
  static void spread(const SampleBits* fronts, std::uint32_t edges, float* output) {
    store(output,
          _mm256_permutevar8x32_epi32(load(fronts), lanes(kAvx2PermuteRows.row[edges].spread)));
  }
};

}  // namespace vornel

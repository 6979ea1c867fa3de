#pragma once

#ifndef VORNEL_TARGET_REGION
#error "ssse3.h belongs inside the SSSE3 target region (ssse3.cpp)"
#endif

// The SSSE3 path, for CPUs with SSSE3 and POPCNT: the group loop on SSE2 registers of four
// samples, with dense chunks of edges through SSSE3 byte shuffles. Shuffles and integer moves
// copy the bits unchanged.
namespace vornel::engine::ssse3 {

// What the byte shuffles do with four samples whose edge bits are t, one row of 32 bytes per t.
struct alignas(32) ShuffleRow {
  // The bytes of the lanes whose bits are set in t, in lane order, then zeros.
  std::uint8_t compact[16];
  // Lane j takes the front after the pushes at lanes 0 .. j: fronts[that many]. No two edges are
  // next to each other (an edge follows a zero, and is not zero itself), so no more than two
  // follow the block's first front and the four fronts from it reach every one; rows of patterns
  // that cannot occur stay within the four.
  std::uint8_t spread[16];
};

struct ShuffleRows {
  ShuffleRow row[16];
};

consteval std::uint8_t laneByte(std::int32_t lane, std::int32_t byte) {
  return static_cast<std::uint8_t>(4 * lane + byte);
}

consteval ShuffleRow makeShuffleRow(std::int32_t t) {
  ShuffleRow row{};
  std::int32_t packed = 0;
  for (std::int32_t lane = 0; lane < 4; ++lane) {
    if ((t >> lane) & 1) {
      for (std::int32_t b = 0; b < 4; ++b) row.compact[4 * packed + b] = laneByte(lane, b);
      ++packed;
    }
    for (std::int32_t b = 0; b < 4; ++b) row.spread[4 * lane + b] = laneByte(packed & 3, b);
  }
  for (std::int32_t b = 4 * packed; b < 16; ++b) row.compact[b] = 0x80;
  return row;
}

consteval ShuffleRows makeShuffleRows() {
  ShuffleRows rows{};
  for (std::int32_t t = 0; t < 16; ++t) rows.row[t] = makeShuffleRow(t);
  return rows;
}

inline constexpr ShuffleRows kShuffleRows = makeShuffleRows();

// A dense chunk's operations on blocks of four samples: the edges found with SSE2 compares, and
// SSSE3 byte shuffles chosen by the block's edge bits from kShuffleRows.
struct Blocks : dense_chunk::MaskEdges<Blocks> {
  using Vector = __m128i;
  static constexpr std::int32_t kWidth = 4;

  static Vector load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

  static void store(void* p, Vector bits) { _mm_storeu_si128(static_cast<__m128i*>(p), bits); }

  static Vector zero() { return _mm_setzero_si128(); }

  // Bit k is set when next[k] is zero, or positive, for k in 0 .. 31, as on SSE2.
  static std::uint32_t zeroSamples(const float* next) { return edge_scan::zeroSamples(next); }
  static std::uint32_t positiveSamples(const float* next) {
    return edge_scan::positiveSamples(next);
  }

  static __m128i bytes(const std::uint8_t* table) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  }

  // Writes input[k] for every edge k of the block to pushed[0 ..], in order, then zeros up to
  // pushed[3].
  static void compact(const float* input, std::uint32_t edges, SampleBits* pushed) {
    store(pushed, _mm_shuffle_epi8(load(input), bytes(kShuffleRows.row[edges].compact)));
  }

  // Writes output[k] = fronts[edges at or before k] for the block's four samples; reads
  // fronts[0 .. 3].
  static void spread(const SampleBits* fronts, std::uint32_t edges, float* output) {
    store(output, _mm_shuffle_epi8(load(fronts), bytes(kShuffleRows.row[edges].spread)));
  }
};

// The group loop's operations: four samples per register, the zeros found as on SSE2.
struct Lanes {
  using Vector = __m128i;
  static constexpr std::int32_t kWidth = 4;
  // Groups with many edges start a dense chunk over blocks of these operations.
  using DenseBlocks = Blocks;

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

}  // namespace vornel::engine::ssse3

#pragma once

#include <tmmintrin.h>

#include <bit>
#include <cstdint>

#include "queue_module/sample_bits.h"

namespace vornel {

// Groups with many rising edges, four samples at a time with SSSE3 byte shuffles chosen by the
// four samples' edge bits: the "Input" samples at the edges are packed into a row of pushed
// values, and the fronts after the pushes are spread back out over "Output". Shuffles and
// integer moves copy the bits unchanged. Every function here needs SSSE3 and POPCNT; callers
// check `compactionEnabled` first.
namespace edge_compaction {

// Set when the library loads: true when the CPU has SSSE3 and POPCNT. The engine uses the
// shuffles only when it is true and otherwise runs every group on its SSE2 path; tests set it to
// run each path in turn.
extern bool compactionEnabled;

// What the shuffles do with four samples whose edge bits are t, one row of 64 bytes per t.
struct alignas(64) ShuffleRow {
  // The bytes of the lanes whose bits are set in t, in lane order, then zeros.
  std::uint8_t compact[16];
  // Lane j takes value 3 + (pushes at lanes 0 .. j) - pushes of the four values that end at the
  // front after the four samples: at most three pushes follow lane 0 (four pushes include one
  // at lane 0), so one 16-byte load reaches every front the lanes carry.
  std::uint8_t spread[16];
  std::uint8_t pushes;
};

constexpr std::uint8_t laneByte(std::int32_t lane, std::int32_t byte) {
  return static_cast<std::uint8_t>(4 * lane + byte);
}

constexpr ShuffleRow makeRow(std::int32_t t) {
  ShuffleRow row{};
  const std::int32_t pushes = std::popcount(static_cast<std::uint32_t>(t));
  std::int32_t packed = 0;
  for (std::int32_t lane = 0; lane < 4; ++lane) {
    if ((t >> lane) & 1) {
      for (std::int32_t b = 0; b < 4; ++b) row.compact[4 * packed + b] = laneByte(lane, b);
      ++packed;
    }
    for (std::int32_t b = 0; b < 4; ++b)
      row.spread[4 * lane + b] = laneByte(3 + packed - pushes, b);
  }
  for (std::int32_t b = 4 * packed; b < 16; ++b) row.compact[b] = 0x80;
  row.pushes = static_cast<std::uint8_t>(pushes);
  return row;
}

struct ShuffleRows {
  ShuffleRow row[16];
};

constexpr ShuffleRows makeRows() {
  ShuffleRows rows{};
  for (std::int32_t t = 0; t < 16; ++t) rows.row[t] = makeRow(t);
  return rows;
}

inline constexpr ShuffleRows kRows = makeRows();

// The row for the edge bits of samples k .. k + 3, found with one shift and one mask.
inline const ShuffleRow& rowFor(std::uint32_t edges, std::int32_t k) {
  static_assert(sizeof(ShuffleRow) == 64);
  const std::uint32_t byteOffset = (k >= 6 ? edges >> (k - 6) : edges << (6 - k)) & (15u << 6);
  return *reinterpret_cast<const ShuffleRow*>(reinterpret_cast<const char*>(kRows.row) +
                                              byteOffset);
}

[[gnu::target("ssse3,popcnt")]] inline __m128i shuffle(__m128i bits, const std::uint8_t* table) {
  return _mm_shuffle_epi8(bits, _mm_load_si128(reinterpret_cast<const __m128i*>(table)));
}

// Writes input[k] for every bit k set in `edges` to pushed[0 ..], in order, for k in 0 .. 31, and
// answers the end of the written values. Writes up to three more values past them.
[[gnu::target("ssse3,popcnt")]] inline SampleBits* compact(const float* input, std::uint32_t edges,
                                                           SampleBits* pushed) {
#pragma GCC unroll 8
  for (std::int32_t k = 0; k < 32; k += 4) {
    const ShuffleRow& row = rowFor(edges, k);
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(input + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pushed), shuffle(bits, row.compact));
    pushed += row.pushes;
  }
  return pushed;
}

// Writes output[k] = front[number of bits set in edges at or below k], for k in 0 .. 31, and
// answers the front after the last sample. Reads from three values before `front` on; those must
// hold defined values.
[[gnu::target("ssse3,popcnt")]] inline const SampleBits* spread(const SampleBits* front,
                                                                std::uint32_t edges,
                                                                float* output) {
#pragma GCC unroll 8
  for (std::int32_t k = 0; k < 32; k += 4) {
    const ShuffleRow& row = rowFor(edges, k);
    front += row.pushes;
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(front - 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + k), shuffle(bits, row.spread));
  }
  return front;
}

}  // namespace edge_compaction
}  // namespace vornel

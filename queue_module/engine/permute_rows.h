#pragma once

#include <cstdint>

namespace vornel::engine {

// What 32-bit lane permutes do with eight samples whose edge bits are t, one row of 64 bytes per
// t: the AVX2 path packs and spreads with both halves, the AVX-512 path spreads with two rows per
// sixteen samples. Data only, so every path may read it.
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

// The lanes from which the AVX-512 path's permute spreads sixteen samples, from a register whose
// low eight lanes hold the block's first eight fronts and whose high eight the eight fronts from
// the one after the low eight samples' pushes: for the low eight samples with edge bits t, their
// spread row of kPermuteRows, and for the high eight, the same plus 8. One row of 64 bytes per t.
struct alignas(64) SpreadRow {
  std::uint32_t low[8];
  std::uint32_t high[8];
};

struct SpreadRows {
  SpreadRow row[256];
};

consteval SpreadRows makeSpreadRows() {
  SpreadRows rows{};
  for (std::int32_t t = 0; t < 256; ++t) {
    for (std::int32_t lane = 0; lane < 8; ++lane) {
      rows.row[t].low[lane] = kPermuteRows.row[t].spread[lane];
      rows.row[t].high[lane] = kPermuteRows.row[t].spread[lane] + 8;
    }
  }
  return rows;
}

inline constexpr SpreadRows kSpreadRows = makeSpreadRows();

}  // namespace vornel::engine

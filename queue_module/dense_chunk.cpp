#include "queue_module/dense_chunk.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>

namespace vornel::dense_chunk {
namespace {

// A chunk is scanned in blocks of eight samples, one AVX2 register of bits each.
constexpr std::int32_t kBlockSamples = 8;
constexpr std::int32_t kBlocksPerGroup = kGroupSamples / kBlockSamples;
constexpr std::int32_t kMostGroups = 32;
constexpr std::int32_t kMostBlocks = kMostGroups * kBlocksPerGroup;
// Every rising edge follows a zero, so a chunk holds at most one edge in two samples.
constexpr std::int32_t kMostPushes = kMostGroups * kGroupSamples / 2;

// What the permutes do with eight samples whose edge bits are t, one row of 64 bytes per t.
struct alignas(64) PermuteRow {
  // The lanes whose bits are set in t, in lane order, then lane 0 again (never read back).
  std::uint32_t compact[8];
  // Lane j takes lane 7 + (pushes at lanes 0 .. j) - (pushes of all eight) of the eight fronts
  // that end at the front after the eight samples: at most seven pushes follow lane 0 (eight
  // include one at lane 0), so one 32-byte load reaches every front the lanes carry.
  std::uint32_t spread[8];
};

constexpr PermuteRow makeRow(std::int32_t t) {
  PermuteRow row{};
  const std::int32_t pushes = std::popcount(static_cast<std::uint32_t>(t));
  std::int32_t packed = 0;
  for (std::int32_t lane = 0; lane < 8; ++lane) {
    if ((t >> lane) & 1) row.compact[packed++] = static_cast<std::uint32_t>(lane);
    row.spread[lane] = static_cast<std::uint32_t>(7 + packed - pushes);
  }
  return row;
}

struct PermuteRows {
  PermuteRow row[256];
};

constexpr PermuteRows makeRows() {
  PermuteRows rows{};
  for (std::int32_t t = 0; t < 256; ++t) rows.row[t] = makeRow(t);
  return rows;
}

constexpr PermuteRows kRows = makeRows();

// The rising edges of one chunk: the bits of block b (samples 8b .. 8b + 7) in edges[b].
struct ChunkEdges {
  std::uint8_t edges[kMostBlocks];
  std::int32_t blocks;
  std::int32_t pushes;
};

#define VORNEL_AVX2 [[gnu::target("avx2,popcnt")]]

VORNEL_AVX2 __m256i load8(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

VORNEL_AVX2 void store8(void* p, __m256i bits) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), bits);
}

// Bit j is set when sample j of `samples` is positive and lane j of `before` (the sample before
// it) is zero. Integer compares on the bits, as isPositive and isZero decide: doubling drops the
// sign, and n + 0x7FFFFFFF is n - 1 with its sign bit flipped, so the signed compare against
// 0xFF800000 is the unsigned test n - 1 < 0x7F800000.
VORNEL_AVX2 std::uint32_t risingEdges8(__m256i samples, __m256i before) {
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
VORNEL_AVX2 __m256i firstBefore(const float* next, bool previousIsZero) {
  const __m256i moved =
      _mm256_permutevar8x32_epi32(load8(next), _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
  return _mm256_blend_epi32(moved, _mm256_set1_epi32(previousIsZero ? 0 : 1), 1);
}

VORNEL_AVX2 std::int32_t pushesIn(std::uint32_t edges) {
  return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
}

VORNEL_AVX2 __m256i permute(__m256i bits, const std::uint32_t* lanes) {
  return _mm256_permutevar8x32_epi32(bits,
                                     _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes)));
}

// Writes input[k] for every rising edge k of block b to pushed[0 ..], in order, and up to seven
// more values past them; answers the end of the written values.
VORNEL_AVX2 SampleBits* compactBlock(const float* input, std::int32_t b, std::uint32_t edges,
                                     SampleBits* pushed) {
  store8(pushed, permute(load8(input + b * kBlockSamples), kRows.row[edges].compact));
  return pushed + pushesIn(edges);
}

// Writes output[k] = fronts[number of rising edges of block b at or before k] for every sample k
// of block b, and answers the front after the block. Reads from seven values before the answer
// on; those must be readable.
VORNEL_AVX2 const SampleBits* spreadBlock(const SampleBits* fronts, std::int32_t b,
                                          std::uint32_t edges, float* output) {
  fronts += pushesIn(edges);
  store8(output + b * kBlockSamples, permute(load8(fronts - 7), kRows.row[edges].spread));
  return fronts;
}

// Records the edges of block b of next[0 ..], given the samples before it, gives them to `visit`
// and answers them.
template <typename Visit>
VORNEL_AVX2 std::uint32_t scanBlock(const float* next, std::int32_t b, __m256i before,
                                    ChunkEdges& chunk, Visit& visit) {
  const std::uint32_t edges = risingEdges8(load8(next + b * kBlockSamples), before);
  chunk.edges[b] = static_cast<std::uint8_t>(edges);
  chunk.pushes += pushesIn(edges);
  visit(b, edges);
  return edges;
}

// The same for a block after the first, whose samples before it are read from next.
template <typename Visit>
VORNEL_AVX2 std::uint32_t scanBlock(const float* next, std::int32_t b, ChunkEdges& chunk,
                                    Visit& visit) {
  return scanBlock(next, b, load8(next + b * kBlockSamples - 1), chunk, visit);
}

// Scans `groups` whole groups from next[0] on, or fewer, through the first group with no edge,
// and gives each block to `visit` as soon as its edges are known.
template <typename Visit>
VORNEL_AVX2 void scanChunk(const float* next, std::int32_t groups, bool previousIsZero,
                           ChunkEdges& chunk, Visit& visit) {
  static_assert(kBlocksPerGroup == 4);
  chunk.pushes = 0;
  std::uint32_t any = scanBlock(next, 0, firstBefore(next, previousIsZero), chunk, visit);
  any |= scanBlock(next, 1, chunk, visit);
  any |= scanBlock(next, 2, chunk, visit);
  any |= scanBlock(next, 3, chunk, visit);
  std::int32_t g = 1;
  for (; any != 0 && g < groups; ++g) {
    const std::int32_t b = g * kBlocksPerGroup;
    any = scanBlock(next, b, chunk, visit);
    any |= scanBlock(next, b + 1, chunk, visit);
    any |= scanBlock(next, b + 2, chunk, visit);
    any |= scanBlock(next, b + 3, chunk, visit);
  }
  chunk.blocks = g * kBlocksPerGroup;
}

// Packs the pushes of each block it is given to pushed[0 ..], in order, with up to seven more
// values written past them.
struct CompactInto {
  const float* input;
  SampleBits* pushed;

  VORNEL_AVX2 void operator()(std::int32_t b, std::uint32_t edges) {
    pushed = compactBlock(input, b, edges, pushed);
  }
};

// Spreads the fronts from `fronts` on over "Output" for each block it is given.
struct SpreadFrom {
  const SampleBits* fronts;
  float* output;

  VORNEL_AVX2 void operator()(std::int32_t b, std::uint32_t edges) {
    fronts = spreadBlock(fronts, b, edges, output);
  }
};

// Gives every block of a scanned chunk to `visit`.
template <typename Visit>
VORNEL_AVX2 void visitChunk(const ChunkEdges& chunk, Visit& visit) {
  for (std::int32_t b = 0; b < chunk.blocks; b += kBlocksPerGroup) {
    visit(b, chunk.edges[b]);
    visit(b + 1, chunk.edges[b + 1]);
    visit(b + 2, chunk.edges[b + 2]);
    visit(b + 3, chunk.edges[b + 3]);
  }
}

// Copies `count` sample bits, with no access outside the two ranges. The empty asm statement
// holds each eight in a register, so that the compiler cannot make the loop a call of memcpy.
VORNEL_AVX2 void copyBits(SampleBits* to, const SampleBits* from, std::int32_t count) {
  std::int32_t k = 0;
  for (; count - k >= kBlockSamples; k += kBlockSamples) {
    __m256i bits = load8(from + k);
    asm("" : "+x"(bits));
    store8(to + k, bits);
  }
  if ((count - k) & 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
    k += 4;
  }
  if ((count - k) & 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k)));
    k += 2;
  }
  if ((count - k) & 1) to[k] = from[k];
}

// `count` (at most the ring's length) slots in ring order from slot `start`, to or from a row.
VORNEL_AVX2 void copyFromRing(SampleBits* row, const Ring& ring, std::int32_t start,
                              std::int32_t count) {
  const std::int32_t beforeEnd = std::min(count, ring.length() - start);
  copyBits(row, ring.first + start, beforeEnd);
  copyBits(row + beforeEnd, ring.first, count - beforeEnd);
}

VORNEL_AVX2 void copyToRing(Ring& ring, std::int32_t start, const SampleBits* row,
                            std::int32_t count) {
  const std::int32_t beforeEnd = std::min(count, ring.length() - start);
  copyBits(ring.first + start, row, beforeEnd);
  copyBits(ring.first, row + beforeEnd, count - beforeEnd);
}

// (position + pushes) mod length, for 0 <= position < length and 0 <= pushes.
std::int32_t advance(std::int32_t position, std::int32_t pushes, std::int32_t length) {
  std::int32_t moved = position + pushes;
  if (moved >= length) moved -= length;
  if (moved >= length) moved %= length;
  return moved;
}

// With m pushes in the chunk, push j (1 .. m) writes the input at the j-th edge, X[j], into slot
// (w + j - 1) mod L, where w is the write position before the chunk and L the length. The front
// after push n is slot (w + n) mod L as it is then: the old slot while n < L, X[n - L + 1] from
// then on. So the fronts form one row: the front before the chunk, min(m, L - 1) old slots in
// ring order from w + 1, then X[1 ..]. Of the pushed values only the last min(m, L) remain in the
// ring.
//
// The pushed values are packed to a fixed place in the row while the chunk is scanned, and the
// front and the old slots go just before them once the scan has counted the pushes. The spread
// then reads the row in a second pass, so that its loads do not wait on stores still in flight.
VORNEL_AVX2 std::int32_t runThroughRow(const float* next, const float* input, float* output,
                                       std::int32_t groups, bool previousIsZero, Ring& ring) {
  // Room for the front before the chunk, the old slots and eight readable values before them,
  // then the pushed values with seven written past them.
  constexpr std::int32_t kPushedAt = 8 + 1 + kMostPushes + 7;
  alignas(32) SampleBits row[kPushedAt + kMostPushes + 8];
  SampleBits* const pushed = row + kPushedAt;
  ChunkEdges chunk;
  CompactInto compact{input, pushed};
  scanChunk(next, groups, previousIsZero, chunk, compact);

  const std::int32_t pushes = chunk.pushes;
  const std::int32_t length = ring.length();
  const std::int32_t write = ring.writeIndex();
  const std::int32_t oldSlots = std::min(pushes, length - 1);
  SampleBits* const fronts = pushed - oldSlots - 1;
  store8(fronts - 8, _mm256_setzero_si256());
  fronts[0] = ring.front;
  copyFromRing(fronts + 1, ring, write + 1 == length ? 0 : write + 1, oldSlots);
  SpreadFrom spread{fronts, output};
  visitChunk(chunk, spread);

  const std::int32_t kept = std::min(pushes, length);
  const std::int32_t newWrite = advance(write, pushes, length);
  const std::int32_t firstKept = newWrite - kept < 0 ? newWrite - kept + length : newWrite - kept;
  copyToRing(ring, firstKept, pushed + pushes - kept, kept);
  ring.write = ring.first + newWrite;
  ring.front = fronts[pushes];
  return chunk.blocks * kBlockSamples;
}

// When every front of the chunk is an old slot, in order and without wrapping (the ring is
// longer than the most pushes the chunk can hold by enough), the ring itself is the row: the
// spread reads the slots in place while the chunk is scanned, and the pushed values are then
// packed straight into them. Needs seven slots before the write position for the spread's first
// loads and eight after the last push, which are kept across the packing's overrun. The front
// must be the write position's slot, as it is after any push.
bool ringIsTheRow(std::int32_t mostPushes, const Ring& ring) {
  const std::int32_t write = ring.writeIndex();
  return write >= 7 && ring.length() - write - mostPushes >= 8 && ring.first[write] == ring.front;
}

VORNEL_AVX2 std::int32_t runInRing(const float* next, const float* input, float* output,
                                   std::int32_t groups, bool previousIsZero, Ring& ring) {
  ChunkEdges chunk;
  SpreadFrom spread{ring.write, output};
  scanChunk(next, groups, previousIsZero, chunk, spread);

  SampleBits* const after = ring.write + chunk.pushes;
  const __m256i kept = load8(after);
  CompactInto compact{input, ring.write};
  visitChunk(chunk, compact);
  store8(after, kept);
  ring.write = after;
  ring.front = *after;
  return chunk.blocks * kBlockSamples;
}

}  // namespace

VORNEL_AVX2 std::int32_t runDenseChunk(const float* next, const float* input, float* output,
                                       std::int32_t left, bool previousIsZero, Ring& ring) {
  const std::int32_t groups = std::min(left / kGroupSamples, kMostGroups);
  if (ringIsTheRow(groups * kGroupSamples / 2, ring)) {
    return runInRing(next, input, output, groups, previousIsZero, ring);
  }
  return runThroughRow(next, input, output, groups, previousIsZero, ring);
}

}  // namespace vornel::dense_chunk

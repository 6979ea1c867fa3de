#pragma once

#ifndef VORNEL_TARGET_REGION
#error "dense_chunk_loop.h belongs inside a target region (see target_begin.h)"
#endif

namespace vornel::engine::dense_chunk {

// The dense chunk over blocks of Blocks::kWidth samples, for the block operations of `Blocks`
// (ssse3::Blocks, avx2::Blocks or avx512::Blocks). Each target instantiates these templates in
// its own region for its own Blocks, so every copy is compiled for the instruction sets of the
// target whose namespace it names. They have internal linkage as well: each chunk's scans are
// then the translation unit's own, which the compiler inlines into the chunk's two ways of
// running it.
namespace {

constexpr std::int32_t kMostGroups = 32;
constexpr std::int32_t kMostPushes = kMostChunkPushes;
static_assert(kMostPushes == kMostGroups * kGroupSamples / 2);

// The rising edges of one chunk, group g's (samples g * kGroupSamples ..) in the form
// Blocks::groupEdges gives them. With Blocks::kParksEdges they are parked in the first bytes of
// the group's own "Output" samples, which only the spread writes, after it has read them back:
// the spread's loop then needs no pointer of its own to them (the AVX-512 path, short of general
// registers in the 32-bit build, gains; the AVX2 path runs slower so, and keeps them apart).
template <typename Blocks>
struct ChunkEdges {
  using GroupEdges = typename Blocks::GroupEdges;
  static_assert(sizeof(GroupEdges) <= sizeof(float) * kGroupSamples);

  float* output;
  std::int32_t groups;
  GroupEdges apart[Blocks::kParksEdges ? 1 : kMostGroups];

  void keep(std::int32_t g, const GroupEdges& edges) {
    if constexpr (Blocks::kParksEdges) {
      std::memcpy(output + g * kGroupSamples, &edges, sizeof edges);
    } else {
      apart[g] = edges;
    }
  }

  GroupEdges of(std::int32_t g) const {
    if constexpr (Blocks::kParksEdges) {
      GroupEdges edges;
      std::memcpy(&edges, output + g * kGroupSamples, sizeof edges);
      return edges;
    } else {
      return apart[g];
    }
  }
};

// Gives the blocks of group g, whose edges are `edges`, to `visit`.
template <typename Blocks, typename Visit>
void visitGroup(std::int32_t g, const typename Blocks::GroupEdges& edges, Visit& visit) {
  constexpr std::int32_t kBlocksPerGroup = kGroupSamples / Blocks::kWidth;
#pragma GCC unroll 8
  for (std::int32_t q = 0; q < kBlocksPerGroup; ++q) {
    visit(g * kBlocksPerGroup + q, Blocks::blockEdges(edges, q));
  }
}

// Scans `groups` whole groups from next[0] on, or fewer, through the first group with no edge,
// and gives each block to `visit` as soon as its edges are known. A group's edges come from its
// bit patterns: the positive samples whose sample before is zero, as Blocks::groupEdges finds
// them. Counts no pushes: the visitors do.
template <typename Blocks, typename Visit>
void scanChunk(const float* next, std::int32_t groups, bool previousIsZero,
               ChunkEdges<Blocks>& chunk, Visit& visit) {
  typename Blocks::EdgeCarry carry = Blocks::startEdges(previousIsZero);
  std::int32_t g = 0;
  bool any;
  do {
    const typename Blocks::GroupEdges edges = Blocks::groupEdges(next + g * kGroupSamples, carry);
    chunk.keep(g, edges);
    visitGroup<Blocks>(g, edges, visit);
    any = Blocks::anyEdge(edges);
  } while (any && ++g < groups);
  if (!any) ++g;
  chunk.groups = g;
}

// Packs the pushes of each block it is given to pushed[0 ..], in order, with up to kWidth - 1
// more values written past them.
template <typename Blocks>
struct CompactInto {
  const float* input;
  SampleBits* pushed;

  void operator()(std::int32_t b, typename Blocks::BlockEdges edges) {
    Blocks::compact(input + b * Blocks::kWidth, edges, pushed);
    pushed += Blocks::pushesIn(edges);
  }
};

// Spreads the fronts from `fronts` on over "Output" for each block it is given.
template <typename Blocks>
struct SpreadFrom {
  const SampleBits* fronts;
  float* output;

  void operator()(std::int32_t b, typename Blocks::BlockEdges edges) {
    Blocks::spread(fronts, edges, output + b * Blocks::kWidth);
    fronts += Blocks::pushesIn(edges);
    asm("" : "+r"(fronts));
  }
};

// Gives every block of a scanned chunk to `visit`.
template <typename Blocks, typename Visit>
void visitChunk(const ChunkEdges<Blocks>& chunk, Visit& visit) {
  for (std::int32_t g = 0; g < chunk.groups; ++g) visitGroup<Blocks>(g, chunk.of(g), visit);
}

// Copies `count` sample bits, with no access outside the two ranges: four registers at a time
// while they fit (a loop of one register a time is bound by its own instructions on the AVX2
// path), then one register at a time, then single values. The empty asm statements hide how the
// index moves, so that the compiler cannot make the loops a call of memcpy.
template <typename Blocks>
void copyBits(SampleBits* to, const SampleBits* from, std::int32_t count) {
  constexpr std::int32_t kUnrolled = 4 * Blocks::kWidth;
  std::int32_t k = 0;
  for (; count - k >= kUnrolled; k += kUnrolled) {
#pragma GCC unroll 4
    for (std::int32_t v = 0; v < kUnrolled; v += Blocks::kWidth) {
      Blocks::store(to + k + v, Blocks::load(from + k + v));
    }
    asm("" : "+r"(k));
  }
  for (; count - k >= Blocks::kWidth; k += Blocks::kWidth) {
    Blocks::store(to + k, Blocks::load(from + k));
    asm("" : "+r"(k));
  }
  for (; k < count; ++k) {
    to[k] = from[k];
    asm("" : "+r"(k));
  }
}

// `count` (at most the ring's length) slots in ring order from slot `start`, to or from a row.
template <typename Blocks>
void copyFromRing(SampleBits* row, const Ring& ring, std::int32_t start, std::int32_t count) {
  const std::int32_t beforeEnd = std::min(count, ring.length() - start);
  copyBits<Blocks>(row, ring.first + start, beforeEnd);
  copyBits<Blocks>(row + beforeEnd, ring.first, count - beforeEnd);
}

template <typename Blocks>
void copyToRing(Ring& ring, std::int32_t start, const SampleBits* row, std::int32_t count) {
  const std::int32_t beforeEnd = std::min(count, ring.length() - start);
  copyBits<Blocks>(ring.first + start, row, beforeEnd);
  copyBits<Blocks>(ring.first, row + beforeEnd, count - beforeEnd);
}

// With m pushes in the chunk, push j (1 .. m) writes the input at the j-th edge, X[j], into slot
// (w + j - 1) mod L, where w is the write position before the chunk and L the length. The front
// after push n is slot (w + n) mod L as it is then: the old slot while n < L, X[n - L + 1] from
// then on. So the fronts form one row: the front before the chunk, min(m, L - 1) old slots in
// ring order from w + 1, then X[1 ..]. Of the pushed values only the last min(m, L) remain in the
// ring.
//
// Where the spread finds that row: in the ring itself when every front is an old slot, in order
// and without wrapping, with kWidth more slots after the last for the spread's loads to reach (the
// front must be the write position's slot, as it is after any push); else in `row`, just before
// the pushed values at pushed[0 ..]: the front and the old slots are copied there.
template <typename Blocks>
const SampleBits* placeFronts(SampleBits* pushed, std::int32_t pushes, const Ring& ring) {
  const std::int32_t length = ring.length();
  const std::int32_t write = ring.writeIndex();
  if (length - write - pushes >= Blocks::kWidth && ring.first[write] == ring.front) {
    return ring.write;
  }
  const std::int32_t oldSlots = std::min(pushes, length - 1);
  SampleBits* const fronts = pushed - oldSlots - 1;
  fronts[0] = ring.front;
  copyFromRing<Blocks>(fronts + 1, ring, write + 1 == length ? 0 : write + 1, oldSlots);
  return fronts;
}

// The pushed values are packed to a fixed place in a row while the chunk is scanned, and the
// fronts are placed once the scan has counted the pushes. The spread then reads them in a second
// pass, so that its loads do not wait on stores still in flight; each block's loads reach up to
// kWidth - 1 values past its last front, which are zeros past the pushes in the row. The values
// that remain are copied into the ring last.
template <typename Blocks>
std::int32_t runThroughRow(const float* next, const float* input, float* output,
                           std::int32_t groups, bool previousIsZero, Ring& ring) {
  constexpr std::int32_t kPushedAt = 1 + kMostPushes;
  alignas(64) SampleBits row[kPushedAt + kMostPushes + Blocks::kWidth];
  SampleBits* const pushed = row + kPushedAt;
  ChunkEdges<Blocks> chunk;
  chunk.output = output;
  CompactInto<Blocks> compact{input, pushed};
  scanChunk<Blocks>(next, groups, previousIsZero, chunk, compact);

  const auto pushes = static_cast<std::int32_t>(compact.pushed - pushed);
  Blocks::store(pushed + pushes, Blocks::zero());
  const SampleBits* const fronts = placeFronts<Blocks>(pushed, pushes, ring);
  SpreadFrom<Blocks> spread{fronts, output};
  visitChunk<Blocks>(chunk, spread);

  const std::int32_t length = ring.length();
  const std::int32_t kept = std::min(pushes, length);
  const std::int32_t newWrite = advance(ring.writeIndex(), pushes, length, ring.lengthReciprocal);
  const std::int32_t firstKept = newWrite - kept < 0 ? newWrite - kept + length : newWrite - kept;
  const SampleBits front = fronts[pushes];
  copyToRing<Blocks>(ring, firstKept, pushed + pushes - kept, kept);
  ring.write = ring.first + newWrite;
  ring.front = front;
  return chunk.groups * kGroupSamples;
}

// Runs the queue rule over next[0 ..], input[0 ..] and output[0 ..] for a chunk of whole groups:
// as many as `left` samples hold, up to kMostGroups, ending early after a group with no rising
// edge. `previousIsZero` tells whether the sample before next[0] is zero. Writes exactly the
// chunk's "Output" samples, moves every sample as bits, and answers the chunk's length in samples
// (at least one group). Needs left >= kGroupSamples. Out of line, so that the group loop that
// calls it keeps its registers to itself.
template <typename Blocks>
[[gnu::noinline]] std::int32_t runChunk(const float* next, const float* input, float* output,
                                        std::int32_t left, bool previousIsZero, Ring& ring) {
  const std::int32_t groups = std::min(left / kGroupSamples, kMostGroups);
  return runThroughRow<Blocks>(next, input, output, groups, previousIsZero, ring);
}

}  // namespace
}  // namespace vornel::engine::dense_chunk

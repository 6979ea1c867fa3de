#pragma once

#ifndef VORNEL_TARGET_REGION
#error "mask_edges.h belongs inside a target region (see target_begin.h)"
#endif

namespace vornel::engine::dense_chunk {

// How a dense chunk finds and counts edges for the targets whose Blocks give a group's zero and
// positive samples as 32-bit masks (ssse3::Blocks, avx2::Blocks): a group's edges, bit k for its
// sample k, from its masks, a block's edges the group's bits of that block, and pushes counted
// with POPCNT. Each target's Blocks derives from MaskEdges<Blocks>, so each instantiation is its
// own and is compiled for the instruction sets of the region that instantiates it.
template <typename Blocks>
struct MaskEdges {
  // What a chunk's scan carries from one group to the next: `zeroBefore` of the next group.
  using EdgeCarry = std::uint32_t;
  // A group's rising edges, bit k for sample k, and a block's, bit k for its sample k.
  using GroupEdges = std::uint32_t;
  using BlockEdges = std::uint32_t;

  static EdgeCarry startEdges(bool previousIsZero) { return previousIsZero ? 1 : 0; }

  // Whether a dense chunk parks its groups' edges in their "Output" samples (see ChunkEdges).
  static constexpr bool kParksEdges = false;

  // The rising edges of next[0] .. next[31], the next group after the one `carry` follows.
  static GroupEdges groupEdges(const float* next, EdgeCarry& carry) {
    return edge_scan::risingEdges(Blocks::zeroSamples(next), Blocks::positiveSamples(next), carry);
  }

  static BlockEdges blockEdges(GroupEdges edges, std::int32_t q) {
    return edge_scan::blockBits<Blocks::kWidth>(edges, q);
  }

  static bool anyEdge(GroupEdges edges) { return edges != 0; }

  static std::int32_t pushesIn(std::uint32_t edges) {
    return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
  }
};

}  // namespace vornel::engine::dense_chunk

#pragma once

#ifndef VORNEL_TARGET_REGION
#error "avx512.h belongs inside the AVX-512 target region (avx512.cpp)"
#endif

// The AVX-512 path, for CPUs with AVX-512F and BW and POPCNT whose operating system saves the
// AVX, opmask and ZMM state, as every AVX-512 CPU has: the group loop on registers of sixteen
// samples, with dense chunks of edges through compresses and permutes. Compresses, permutes and
// integer moves copy the bits unchanged. The tests also run this code on SIMDe's portable forms of
// these operations, on any CPU (tests/queue_module/engine/avx512_emulated.cpp): each operation
// used here must be one SIMDe provides, or one that file supplies.
namespace vornel::engine::avx512 {

// A dense chunk's operations on blocks of sixteen samples: integer arithmetic on the bits and one
// compare decide the edges into masks, a compress packs the pushed "Input" samples, and a permute
// by each lane's count of edges, from two rows of kSpreadRows, spreads the fronts over "Output".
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

  // The samples one lane back: lane 0 takes lane 15 of `before`, lane k lane k - 1 of
  // `samples`. (Zero-masking with every lane kept, as in permute.)
  static Vector withSampleBefore(Vector samples, Vector before) {
    return _mm512_maskz_alignr_epi32(0xFFFF, samples, before, 15);
  }

  // Lane k's bit is set when samples[k] is a rising edge: a positive sample (n - 1 at most
  // 0x7F7FFFFF unsigned, as isPositive decides) whose sample before, before[k], is zero. A
  // nonzero magnitude m (below 2^31) negated is at least 2^31 + 1, so the larger of n - 1 and -m
  // is at most 0x7F7FFFFF exactly at the edges; zero is negated to zero. One compare into a
  // mask: compares into masks cost more than arithmetic on this path's CPUs.
  static std::uint16_t risingLanes(__m512i samples, __m512i before) {
    const __m512i magnitude = _mm512_and_si512(before, _mm512_set1_epi32(0x7FFFFFFF));
    const __m512i notZeroBefore = _mm512_sub_epi32(_mm512_setzero_si512(), magnitude);
    const __m512i belowOne = _mm512_add_epi32(samples, _mm512_set1_epi32(-1));
    // (Zero-masking with every lane kept, as in permute.)
    const __m512i larger = _mm512_maskz_max_epu32(0xFFFF, belowOne, notZeroBefore);
    return _mm512_cmple_epu32_mask(larger, _mm512_set1_epi32(0x7F7FFFFF));
  }

  // What a chunk's scan carries from one group to the next: the last sixteen samples before the
  // group, of which only the last, lane 15, counts. Before the chunk's first group it stands for
  // the sample before the chunk, zero or not.
  using EdgeCarry = __m512i;

  static EdgeCarry startEdges(bool previousIsZero) {
    return _mm512_set1_epi32(previousIsZero ? 0 : 1);
  }

  // A group's rising edges as the masks of its two blocks, and a block's as its mask: bit k for
  // sample k. Kept as masks, so that the compresses take them as they are.
  struct GroupEdges {
    std::uint16_t low;
    std::uint16_t high;
  };
  using BlockEdges = std::uint16_t;

  // Whether a dense chunk parks its groups' edges in their "Output" samples (see ChunkEdges).
  static constexpr bool kParksEdges = true;

  // The rising edges of next[0] .. next[31], the next group after the one `carry` holds. Moves
  // `carry` on to this group.
  static GroupEdges groupEdges(const float* next, EdgeCarry& carry) {
    const __m512i low = load(next);
    const __m512i high = load(next + 16);
    const GroupEdges edges{risingLanes(low, withSampleBefore(low, carry)),
                           risingLanes(high, withSampleBefore(high, low))};
    carry = high;
    return edges;
  }

  static BlockEdges blockEdges(const GroupEdges& edges, std::int32_t q) {
    return q == 0 ? edges.low : edges.high;
  }

  // Tests the two masks as one word, as the group's edges are parked: in the 32-bit build, the
  // masks' own OR went through mask registers again.
  static bool anyEdge(const GroupEdges& edges) { return std::bit_cast<std::uint32_t>(edges) != 0; }

  static std::int32_t pushesIn(std::uint32_t edges) {
    return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
  }

  // Writes input[k] for every edge k of the block to pushed[0 ..], in order, then other samples
  // of the block up to pushed[7]: no two edges are next to each other, so a block has at most
  // eight, and half a register holds them. The compress merges into the register of the block's
  // own samples: a compress waits for the register it writes, even when it zeroes the other
  // lanes, and a chain of compresses into one register would run one at a time.
  static void compact(const float* input, BlockEdges edges, SampleBits* pushed) {
    const __m512i samples = load(input);
    halfStore(pushed, lowHalf(_mm512_mask_compress_epi32(samples, edges, samples)));
  }

  // The low eight lanes. (Zero-masking with every lane kept, as in permute.)
  static __m256i lowHalf(Vector bits) { return _mm512_maskz_extracti64x4_epi64(0xF, bits, 0); }

  static void halfStore(SampleBits* p, __m256i bits) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), bits);
  }

  // Writes output[k] = fronts[edges at or before k] for the block's sixteen samples; reads
  // fronts[0 .. 7] and the eight fronts from the low eight samples' pushes on, at most up to
  // fronts[11] (no two edges are next to each other, so eight samples hold at most four). The
  // lanes come from the low eight's row of kSpreadRows and the high eight's.
  static void spread(const SampleBits* fronts, BlockEdges edges, float* output) {
    const std::uint32_t low = edges & 0xFFu;
    const __m512i lanes = _mm512_mask_mov_epi32(load(&kSpreadRows.row[low]), 0xFF00,
                                                load(&kSpreadRows.row[edges >> 8]));
    const __m512i from = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(halfLoad(fronts)),
                                                  halfLoad(fronts + pushesIn(low)), 1);
    store(output, permute(lanes, from));
  }

  static __m256i halfLoad(const SampleBits* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
};

// The group loop's operations: sixteen samples per register.
struct Lanes {
  using Vector = __m512i;
  static constexpr std::int32_t kWidth = 16;
  // Groups with many edges start a dense chunk over blocks of these operations.
  using DenseBlocks = Blocks;

  static Vector splat(SampleBits bits) { return _mm512_set1_epi32(static_cast<int>(bits)); }

  static SampleBits firstLane(Vector bits) {
    return static_cast<SampleBits>(_mm512_cvtsi512_si32(bits));
  }

  static void store(float* p, Vector bits) { _mm512_storeu_si512(p, bits); }

  // Lane j of `before` for j < first, of `after` from lane `first` on, for first < kWidth.
  static Vector fromLane(Vector before, Vector after, std::int32_t first) {
    const auto taken = static_cast<std::uint16_t>(0xFFFFu << std::max(first, 0));
    return _mm512_mask_mov_epi32(before, taken, after);
  }

  // Bit k is set when next[k] is +0.0 or -0.0 (no bit but the sign set), for k in 0 .. 31; reads
  // next[0] .. next[31]. On 32-bit, the mask of the magnitude bits is made anew for each group
  // from an immediate: kept in a vector register, it would live across the loop's calls and be
  // spilled, and the loop would read it from the constant pool through a position-independent
  // base register. The 64-bit loop, with registers to spare, keeps it.
  static std::uint32_t zeroSamples(const float* next) {
    std::uint32_t magnitudeBits = 0x7FFFFFFF;
#if defined(__i386__)
    asm volatile("" : "+r"(magnitudeBits));
#endif
    const __m512i magnitude = _mm512_set1_epi32(static_cast<int>(magnitudeBits));
    const std::uint32_t low = _mm512_test_epi32_mask(_mm512_loadu_si512(next), magnitude);
    const std::uint32_t high = _mm512_test_epi32_mask(_mm512_loadu_si512(next + 16), magnitude);
    return ~(low | (high << 16));
  }
};

}  // namespace vornel::engine::avx512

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

// A dense chunk's operations on blocks of sixteen samples: integer compares on the bits decide
// the edges into masks, a compress packs the pushed "Input" samples, and a permute by each lane's
// count of edges, from two rows of kPermuteRows, spreads the fronts over "Output".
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

  // Bit k is set when next[k] is +0.0 or -0.0 (no bit but the sign set), for k in 0 .. 31;
  // reads next[0] .. next[31].
  static std::uint32_t zeroSamples(const float* next) {
    const __m512i magnitude = _mm512_set1_epi32(0x7FFFFFFF);
    const std::uint32_t low = _mm512_test_epi32_mask(load(next), magnitude);
    const std::uint32_t high = _mm512_test_epi32_mask(load(next + 16), magnitude);
    return ~(low | (high << 16));
  }

  // Lane k's bit is set when p[k] is positive, as isPositive decides (not 0, and at most
  // 0x7F800000 unsigned), for k in 0 .. 15. Compares only, no arithmetic.
  static std::uint32_t positiveLanes(const float* p) {
    const __m512i bits = load(p);
    const std::uint32_t notZero = _mm512_test_epi32_mask(bits, bits);
    return notZero & _mm512_cmple_epu32_mask(bits, _mm512_set1_epi32(0x7F800000));
  }

  // Bit k is set when next[k] is positive, for k in 0 .. 31; reads next[0] .. next[31].
  static std::uint32_t positiveSamples(const float* next) {
    return positiveLanes(next) | (positiveLanes(next + 16) << 16);
  }

  static std::int32_t pushesIn(std::uint32_t edges) {
    return static_cast<std::int32_t>(_mm_popcnt_u32(edges));
  }

  // Writes input[k] for every edge k of the block to pushed[0 ..], in order, then zeros up to
  // pushed[15].
  static void compact(const float* input, std::uint32_t edges, SampleBits* pushed) {
    store(pushed, _mm512_maskz_compress_epi32(static_cast<std::uint16_t>(edges), load(input)));
  }

  // Writes output[k] = fronts[edges at or before k] for the block's sixteen samples; reads
  // fronts[0 .. 15]. The low eight lanes take their counts from the spread row of the low byte
  // (the high half of its 64-byte row), the high eight from the row of the high byte plus the low
  // byte's edges. No two edges are next to each other, so no count exceeds eight and no row's
  // count wraps.
  static void spread(const SampleBits* fronts, std::uint32_t edges, float* output) {
    const std::uint32_t low = edges & 0xFF;
    const __m512i bothSpreads =
        _mm512_setr_epi32(8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m512i rows = _mm512_permutex2var_epi32(load(&kPermuteRows.row[low]), bothSpreads,
                                                   load(&kPermuteRows.row[edges >> 8]));
    const __m512i counts =
        _mm512_mask_add_epi32(rows, 0xFF00, rows, _mm512_set1_epi32(pushesIn(low)));
    store(output, permute(counts, load(fronts)));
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

  // Bit k is set when next[k] is +0.0 or -0.0, for k in 0 .. 31; reads next[0] .. next[31]. On
  // 32-bit, the mask of the magnitude bits is made anew for each group from an immediate: kept in
  // a vector register, it would live across the loop's calls and be spilled, and the loop would
  // read it from the constant pool through a position-independent base register. The 64-bit
  // loop, with registers to spare, keeps it.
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

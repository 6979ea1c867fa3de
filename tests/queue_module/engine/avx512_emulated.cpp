// The AVX-512 path's policy and loops, compiled for the baseline with SIMDe's portable AVX-512
// operations under their usual names. SIMDe declares those names itself where the compiler's
// headers do not, so only the SSE2 header comes first; the engine's baseline headers include no
// wider one. Its own namespace (the macro below renames the path's) keeps every function apart
// from the real path's in the library.
#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#define SIMDE_ENABLE_NATIVE_ALIASES
#include <simde/x86/avx512.h>

#include "queue_module/engine/dense_chunk.h"
#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/permute_rows.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"
#include "tests/queue_module/engine/avx512_emulated.h"

// What SIMDe lacks: POPCNT, which the builtin counts the same, the first lane's move, and the
// shift of two registers' lanes, which takes lanes `count` .. `count` + 15 of `low` then `high`
// as the two-register permute does.
#define _mm_popcnt_u32(bits) __builtin_popcount(bits)
#define _mm512_cvtsi512_si32(bits) _mm_cvtsi128_si32(_mm512_castsi512_si128(bits))

#define _mm512_maskz_alignr_epi32(keep, high, low, count)                                          \
  _mm512_maskz_mov_epi32(keep, _mm512_permutex2var_epi32(                                          \
                                   low,                                                            \
                                   _mm512_add_epi32(_mm512_set1_epi32(count),                      \
                                                    _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8,   \
                                                                      9, 10, 11, 12, 13, 14, 15)), \
                                   high))

#define VORNEL_TARGET_REGION
#define avx512 avx512_emulated
#include "queue_module/engine/avx512.h"
#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"
#undef avx512
#undef VORNEL_TARGET_REGION

namespace vornel::engine::avx512_emulated {

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel::engine::avx512_emulated

#include "queue_module/engine/avx512_engine.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "queue_module/engine/dense_chunk.h"
#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"
#include "queue_module/engine/target_region.h"

// Everything below is compiled for AVX-512. Every header that the loops use is included above, so
// that their inline functions keep the baseline instruction set in every translation unit; only
// the loops' own templates, instantiated here for Avx512Lanes and Avx512Blocks, take AVX-512.
VORNEL_TARGET_BEGIN("popcnt,avx512f,avx512bw,avx512vpopcntdq")

#include "queue_module/engine/avx512_blocks.h"
#include "queue_module/engine/avx512_lanes.h"
#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"

namespace vornel {

std::int32_t Avx512Lanes::runDenseChunk(const float* next, const float* input, float* output,
                                        std::int32_t left, bool previousIsZero, Ring& ring) {
  return dense_chunk::runChunk<Avx512Blocks>(next, input, output, left, previousIsZero, ring);
}

std::int32_t avx512_engine::runGroups(const float* next, const float* input, float* output,
                                      std::int32_t count, SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Avx512Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel

VORNEL_TARGET_END

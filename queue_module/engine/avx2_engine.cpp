#include "queue_module/engine/avx2_engine.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "queue_module/engine/dense_chunk.h"
#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"
#include "queue_module/engine/target_region.h"

// Everything below is compiled for AVX2. Every header that the group loop uses is included above,
// so that their inline functions keep the baseline instruction set in every translation unit;
// only the loops' own templates, instantiated here for Avx2Lanes and Avx2Blocks, take AVX2.
VORNEL_TARGET_BEGIN("avx2,popcnt")

#include "queue_module/engine/avx2_blocks.h"
#include "queue_module/engine/avx2_lanes.h"
#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"

namespace vornel {

std::int32_t Avx2Lanes::runDenseChunk(const float* next, const float* input, float* output,
                                      std::int32_t left, bool previousIsZero, Ring& ring) {
  return dense_chunk::runChunk<Avx2Blocks>(next, input, output, left, previousIsZero, ring);
}

std::int32_t avx2_engine::runGroups(const float* next, const float* input, float* output,
                                    std::int32_t count, SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Avx2Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel

VORNEL_TARGET_END

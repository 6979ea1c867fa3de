#include "queue_module/engine/ssse3_engine.h"

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "queue_module/engine/dense_chunk.h"
#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"
#include "queue_module/engine/sse2_lanes.h"
#include "queue_module/engine/target_region.h"

// Everything below is compiled for SSSE3. Every header that the group loop uses is included above,
// so that their inline functions keep the baseline instruction set in every translation unit;
// only the loops' own templates, instantiated here for Ssse3Lanes and Ssse3Blocks, take SSSE3.
VORNEL_TARGET_BEGIN("ssse3,popcnt")

#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"
#include "queue_module/engine/ssse3_blocks.h"
#include "queue_module/engine/ssse3_lanes.h"

namespace vornel {

std::int32_t Ssse3Lanes::runDenseChunk(const float* next, const float* input, float* output,
                                       std::int32_t left, bool previousIsZero, Ring& ring) {
  return dense_chunk::runChunk<Ssse3Blocks>(next, input, output, left, previousIsZero, ring);
}

std::int32_t ssse3_engine::runGroups(const float* next, const float* input, float* output,
                                     std::int32_t count, SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Ssse3Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel

VORNEL_TARGET_END

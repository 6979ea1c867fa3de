// The AVX2 path's entry: the group loop instantiated for avx2::Lanes, with its dense
// chunks over avx2::Blocks.
#define VORNEL_TARGET_ISA "avx2,popcnt"
#include "queue_module/engine/target_begin.h"

// Before the Blocks that derive from it.
#include "queue_module/engine/mask_edges.h"

#include "queue_module/engine/avx2.h"
#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"

namespace vornel::engine::avx2 {

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel::engine::avx2

#include "queue_module/engine/target_end.h"

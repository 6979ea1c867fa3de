// The SSSE3 path's entry: the group loop instantiated for ssse3::Lanes, with its dense
// chunks over ssse3::Blocks.
#define VORNEL_TARGET_ISA "ssse3,popcnt"
#include "queue_module/engine/target_begin.h"

// Before the Blocks that derive from it.
#include "queue_module/engine/mask_edges.h"

#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"
#include "queue_module/engine/ssse3.h"

namespace vornel::engine::ssse3 {

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel::engine::ssse3

#include "queue_module/engine/target_end.h"

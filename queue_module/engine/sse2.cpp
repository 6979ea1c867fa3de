// The SSE2 path's entry: the group loop instantiated for sse2::Lanes.
#define VORNEL_TARGET_ISA "sse2"
#include "queue_module/engine/target_begin.h"

#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"
#include "queue_module/engine/sse2.h"

namespace vornel::engine::sse2 {

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel::engine::sse2

#include "queue_module/engine/target_end.h"

// The AVX-512 path's entry: the group loop instantiated for avx512::Lanes, with its dense
// chunks over avx512::Blocks.
#define VORNEL_TARGET_ISA "popcnt,avx512f,avx512bw"
#include "queue_module/engine/target_begin.h"

#include "queue_module/engine/avx512.h"
#include "queue_module/engine/dense_chunk_loop.h"
#include "queue_module/engine/group_loop.h"

namespace vornel::engine::avx512 {

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel::engine::avx512

#include "queue_module/engine/target_end.h"

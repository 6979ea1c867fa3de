#pragma once

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sse2_lanes.h"

namespace vornel {

// The group loop's vector operations on SSE2, with dense chunks of edges through SSSE3 byte
// shuffles. Only code compiled for SSSE3 and POPCNT (inside the SSSE3 engine's target region)
// may include this header, and only on a CPU that has them may it run.
struct Ssse3Lanes : Sse2Lanes {
  // Groups with many edges start a dense chunk, which runDenseChunk runs.
  static constexpr bool kDenseChunks = true;
  static std::int32_t runDenseChunk(const float* next, const float* input, float* output,
                                    std::int32_t left, bool previousIsZero, Ring& ring);
};

}  // namespace vornel

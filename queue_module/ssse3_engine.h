#pragma once

#include <cstdint>

#include "queue_module/ring.h"
#include "queue_module/sample_bits.h"

namespace vornel::ssse3_engine {

// Set when the library loads: true when the CPU has SSSE3 and POPCNT. Without AVX2, the engine
// then runs the groups of every block on SSE2 with dense chunks through SSSE3 shuffles; tests
// set it to run each path in turn.
extern bool enabled;

// The group loop compiled for SSSE3: runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin. Only while `enabled`.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::ssse3_engine

#pragma once

#include <cstdint>

#include "queue_module/ring.h"
#include "queue_module/sample_bits.h"

namespace vornel::avx2_engine {

// Set when the library loads: true when the CPU and the operating system support AVX2 and the
// CPU has POPCNT. The engine then runs the groups of every block with AVX2, and with its SSE2
// baseline otherwise; tests set it to run each in turn.
extern bool enabled;

// The group loop compiled for AVX2: runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin. Only while `enabled`.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::avx2_engine

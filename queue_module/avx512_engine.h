#pragma once

#include <cstdint>

#include "queue_module/ring.h"
#include "queue_module/sample_bits.h"

namespace vornel::avx512_engine {

// Set when the library loads: true when the CPU and the operating system support AVX-512F, BW and
// VPOPCNTDQ and the CPU has POPCNT. The engine then runs the groups of every block with AVX-512,
// ahead of AVX2 and the SSE2 baseline; tests set it to run each in turn.
extern bool enabled;

// The group loop compiled for AVX-512: runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin. Only while `enabled`.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::avx512_engine

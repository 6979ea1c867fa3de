#pragma once

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel::avx2_engine {

// The group loop compiled for AVX2: runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin. Only on a CPU where
// cpuRuns(EnginePath::Avx2).
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::avx2_engine

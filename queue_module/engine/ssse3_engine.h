#pragma once

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel::ssse3_engine {

// The group loop compiled for SSSE3: runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin. Only on a CPU where
// cpuRuns(EnginePath::Ssse3).
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::ssse3_engine

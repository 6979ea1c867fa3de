#pragma once

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

// The entry of each target, defined in <target>.cpp and compiled for that target's instruction
// sets: runs the whole groups of a block of `count` samples with the group loop and answers where
// the samples left for one-at-a-time processing begin. Only on a CPU where cpuRuns(its path), so
// only through the path table (engine_path.cpp).
namespace vornel::engine {

namespace sse2 {
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);
}

namespace ssse3 {
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);
}

namespace avx2 {
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);
}

namespace avx512 {
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);
}

}  // namespace vornel::engine

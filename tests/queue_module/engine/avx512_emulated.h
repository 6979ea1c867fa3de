#pragma once

#include "queue_module/engine/engine_path.h"

namespace vornel::engine::avx512_emulated {

// The AVX-512 path's code (queue_module/engine/avx512.h and the loops it instantiates) built for
// the SSE2 baseline, with SIMDe's portable forms of the AVX-512 instructions: what the path
// computes, on any CPU. The path's entry, to run through runEntryInstead.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

}  // namespace vornel::engine::avx512_emulated

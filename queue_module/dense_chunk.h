#pragma once

#include <cstdint>

#include "queue_module/ring.h"

namespace vornel {

// Runs of "Next" with many rising edges, taken through AVX2 permutes instead of one push at a
// time. Everything here needs AVX2 and POPCNT; callers check `denseChunksEnabled` first.
namespace dense_chunk {

// Set when the library loads: true when the CPU and the operating system support AVX2 and the
// CPU has POPCNT. The engine runs dense chunks only when it is true and otherwise runs every
// group of samples on its SSE2 path; tests set it to run each path in turn.
extern bool denseChunksEnabled;

// Samples per group: a chunk is a whole number of groups.
inline constexpr std::int32_t kGroupSamples = 32;

// Runs the queue rule over next[0 ..], input[0 ..] and output[0 ..] for a chunk of whole groups:
// as many as `left` samples hold, up to 1024 samples, ending early after a group with no rising
// edge. `previousIsZero` tells whether the sample before next[0] is zero. Writes exactly the
// chunk's "Output" samples, moves every sample as bits, and answers the chunk's length in samples
// (at least one group). Needs left >= kGroupSamples.
std::int32_t runDenseChunk(const float* next, const float* input, float* output, std::int32_t left,
                           bool previousIsZero, Ring& ring);

}  // namespace dense_chunk
}  // namespace vornel

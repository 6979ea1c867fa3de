#pragma once

#include <cstdint>

#include "queue_module/ring.h"

namespace vornel::dense_chunk {

// Runs of "Next" with many rising edges, taken in chunks of whole groups through vector packing
// and spreading instead of one push at a time: with AVX-512 when the CPU has it, else with AVX2.
// Only the AVX2 engine runs them, on a CPU that has AVX2 and POPCNT.

// Samples per group: a chunk is a whole number of groups.
inline constexpr std::int32_t kGroupSamples = 32;

// Set when the library loads: true when the CPU and the operating system support AVX-512F and
// VPOPCNTDQ besides AVX2. Chunks then run with AVX-512, else with AVX2; tests set it to run each
// in turn.
extern bool avx512Enabled;

// A group with at least four rising-edge candidates starts a dense chunk.
inline bool startsDenseChunk(std::uint32_t candidates) {
  for (std::int32_t k = 0; k < 3; ++k) candidates &= candidates - 1;
  return candidates != 0;
}

// Runs the queue rule over next[0 ..], input[0 ..] and output[0 ..] for a chunk of whole groups:
// as many as `left` samples hold, up to 1024 samples, ending early after a group with no rising
// edge. `previousIsZero` tells whether the sample before next[0] is zero. Writes exactly the
// chunk's "Output" samples, moves every sample as bits, and answers the chunk's length in samples
// (at least one group). Needs left >= kGroupSamples.
std::int32_t runDenseChunk(const float* next, const float* input, float* output, std::int32_t left,
                           bool previousIsZero, Ring& ring);

// The same with AVX-512, for runDenseChunk to call while avx512Enabled.
std::int32_t runDenseChunkAvx512(const float* next, const float* input, float* output,
                                 std::int32_t left, bool previousIsZero, Ring& ring);

}  // namespace vornel::dense_chunk

#pragma once

#include <cstdint>

#include "queue_module/engine/edge_scan.h"
#include "queue_module/engine/length_reciprocal.h"

namespace vornel::engine::dense_chunk {

// Runs of "Next" with many rising edges, taken in chunks of whole groups through vector packing
// and spreading instead of one push at a time (see dense_chunk_loop.h), by the SSSE3, AVX2 and
// AVX-512 paths. A chunk runs up to 1024 samples and ends early after a group with no rising
// edge. What the group loop and the chunks share, on the baseline.

// Samples per group: a chunk is a whole number of the group loop's groups.
inline constexpr std::int32_t kGroupSamples = edge_scan::kGroup;

// A group with at least four rising-edge candidates starts a dense chunk.
inline bool startsDenseChunk(std::uint32_t candidates) {
  for (std::int32_t k = 0; k < 3; ++k) candidates &= candidates - 1;
  return candidates != 0;
}

}  // namespace vornel::engine::dense_chunk

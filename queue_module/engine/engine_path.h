#pragma once

// The queue engine, queue_module/engine/: QueueModule's process routines (process_routines.cpp)
// run each block through the rule in its scalar form (scalar_rule.h) or, a group of samples at a
// time, through the path selected here. Each path has its vector operations in <path>.h, in the
// namespace vornel::engine::<path>, and its entry in <path>.cpp, which instantiates the group
// loop (group_loop.h) and the dense chunks (dense_chunk_loop.h) inside a target region
// (target_begin.h, target_end.h); target_entries.h declares the entries, engine_path.cpp holds
// their table. Ring, sample bits, the SSE2 edge scan, the permute rows and the length reciprocal
// are the baseline pieces the paths share.

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel::engine {

// The engine's paths, one per target (<target>.h and <target>.cpp), each for the instruction sets
// it needs beyond the SSE2 baseline, narrowest first. Every path gives the same bits.
enum class Path {
  Sse2,    // the baseline every x86 build assumes
  Ssse3,   // SSSE3 and POPCNT
  Avx2,    // AVX2 and POPCNT, with the SSE and AVX state saved by the operating system
  Avx512,  // AVX-512F and BW and POPCNT, with the SSE, AVX, opmask and ZMM state saved
};

// A path's entry (target_entries.h): runs the whole groups of a block of `count` samples and
// answers where the samples left for one-at-a-time processing begin.
using GroupsEntry = std::int32_t (*)(const float* next, const float* input, float* output,
                                     std::int32_t count, SampleBits lastNext, Ring& ring);

// Whether both this CPU and its operating system (as XGETBV reports what it saves on a switch)
// support what `path` needs, as found when the library loaded.
bool cpuRuns(Path path);

// Runs the whole groups of a block of `count` samples on the selected path and answers where the
// samples left for one-at-a-time processing begin. The three buffers must not share memory.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring);

// The path runGroups takes: from when the library loads, the widest path the CPU runs.
Path selectedPath();

// The selector for tests and benchmarks, which link the engine itself: runGroups takes `path`
// from the next block on, in every instance, when cpuRuns(path); answers whether it does. Call
// it while no block runs. The library never calls it and does not export it, so a host gets the
// widest path.
bool selectPath(Path path);

// For tests only, like selectPath: runGroups calls `entry` from the next block on, until the
// next selectPath. The tests give it a build of a path's code on emulated instructions.
void runEntryInstead(GroupsEntry entry);

}  // namespace vornel::engine

#pragma once

#include <cstdint>

// The references of the engine's benchmarks, each kept in its own translation unit, compiled like
// the engine, so that the compiler can neither drop them nor lift them out of the benchmark loop.

// The least work any engine must do for a block: read every "Next" sample and write every
// "Output" sample. Answers the OR of the "Next" bits read, for the caller to keep.
std::uint32_t referenceLoop(const float* next, float* output, std::int32_t count,
                            std::uint32_t value);

// The floor of memory traffic for a block: a memcpy of `count` samples.
void copyBlock(const float* from, float* to, std::int32_t count);

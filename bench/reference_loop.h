#pragma once

#include <cstdint>

// The least work any engine must do for a block: read every "Next" sample and write every
// "Output" sample. Kept in its own translation unit, compiled like the engine, so that the
// compiler can neither drop it nor lift it out of the benchmark loop. Answers the OR of the
// "Next" bits read, for the caller to keep.
std::uint32_t referenceLoop(const float* next, float* output, std::int32_t count,
                            std::uint32_t value);

#include "queue_module/avx2_engine.h"

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "queue_module/dense_chunk.h"
#include "queue_module/edge_scan.h"
#include "queue_module/ring.h"
#include "queue_module/sample_bits.h"

namespace vornel::avx2_engine {
namespace {

// AVX2 needs the CPU's support and the operating system's: XGETBV must report that it saves the
// SSE and AVX register state.
bool cpuHasAvx2() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_POPCNT) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  std::uint32_t xcr0Low = 0, xcr0High = 0;
  asm("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 6u) != 6u) return false;
  return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

}  // namespace

bool enabled = cpuHasAvx2();

}  // namespace vornel::avx2_engine

// Everything below is compiled for AVX2. Every header that the group loop uses is included above,
// so that their inline functions keep the baseline instruction set in every translation unit;
// only the loops' own templates, instantiated here for Avx2Lanes and Avx2Blocks, take AVX2.
#pragma GCC push_options
#pragma GCC target("avx2,popcnt")

#include "queue_module/avx2_blocks.h"
#include "queue_module/avx2_lanes.h"
#include "queue_module/dense_chunk_loop.h"
#include "queue_module/group_loop.h"

namespace vornel {

std::int32_t Avx2Lanes::runDenseChunk(const float* next, const float* input, float* output,
                                      std::int32_t left, bool previousIsZero, Ring& ring) {
  return dense_chunk::runChunk<Avx2Blocks>(next, input, output, left, previousIsZero, ring);
}

std::int32_t avx2_engine::runGroups(const float* next, const float* input, float* output,
                                    std::int32_t count, SampleBits lastNext, Ring& ring) {
  return group_loop::runGroups<Avx2Lanes>(next, input, output, count, lastNext, ring);
}

}  // namespace vornel

#pragma GCC pop_options

#include <cpuid.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "queue_module/dense_chunk.h"
#include "queue_module/ring.h"
#include "queue_module/sample_bits.h"

namespace vornel::dense_chunk {
namespace {

// AVX-512 needs the CPU's support (AVX2 for the engine around the chunks, AVX-512F and VPOPCNTDQ
// for the chunks) and the operating system's: XGETBV must report that it saves the SSE, AVX,
// opmask and upper ZMM register state.
bool cpuHasAvx512() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  if ((ecx & bit_POPCNT) == 0 || (ecx & bit_OSXSAVE) == 0 || (ecx & bit_AVX) == 0) return false;
  std::uint32_t xcr0Low = 0, xcr0High = 0;
  asm("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  if ((xcr0Low & 0xE6u) != 0xE6u) return false;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ebx & bit_AVX2) != 0 && (ebx & bit_AVX512F) != 0 && (ecx & bit_AVX512VPOPCNTDQ) != 0;
}

}  // namespace

bool avx512Enabled = cpuHasAvx512();

}  // namespace vornel::dense_chunk

// Everything below is compiled for AVX-512. Every header that the chunk loop uses is included
// above, so that their inline functions keep the baseline instruction set in every translation
// unit; the loop itself has internal linkage.
#pragma GCC push_options
#pragma GCC target("popcnt,avx512f,avx512vpopcntdq")

#include "queue_module/avx512_blocks.h"
#include "queue_module/dense_chunk_loop.h"

namespace vornel::dense_chunk {

std::int32_t runDenseChunkAvx512(const float* next, const float* input, float* output,
                                 std::int32_t left, bool previousIsZero, Ring& ring) {
  return runChunk<Avx512Blocks>(next, input, output, left, previousIsZero, ring);
}

}  // namespace vornel::dense_chunk

#pragma GCC pop_options

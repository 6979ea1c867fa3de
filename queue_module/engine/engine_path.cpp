#include "queue_module/engine/engine_path.h"

#include <cpuid.h>

#include <cstdint>

namespace vornel {
namespace {

// The register state the operating system saves (XCR0), or none when it does not say.
std::uint32_t savedRegisterState() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) return 0;
  std::uint32_t xcr0Low = 0, xcr0High = 0;
  asm("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
  return xcr0Low;
}

constexpr std::uint32_t kSseAvxState = 0x06;
constexpr std::uint32_t kAvx512State = 0xE0;

// The widest path this CPU and its operating system support.
EnginePath widestPath() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_POPCNT) == 0) {
    return EnginePath::Sse2;
  }
  const EnginePath withoutAvx = (ecx & bit_SSSE3) != 0 ? EnginePath::Ssse3 : EnginePath::Sse2;
  const std::uint32_t state = savedRegisterState();
  if ((ecx & bit_AVX) == 0 || (state & kSseAvxState) != kSseAvxState) return withoutAvx;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return withoutAvx;
  if ((ebx & bit_AVX2) == 0) return withoutAvx;
  const bool avx512 = (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 &&
                      (ecx & bit_AVX512VPOPCNTDQ) != 0 && (state & kAvx512State) == kAvx512State;
  return avx512 ? EnginePath::Avx512 : EnginePath::Avx2;
}

}  // namespace

bool cpuRuns(EnginePath path) { return path <= widestPath(); }

EnginePath enginePath = widestPath();

}  // namespace vornel

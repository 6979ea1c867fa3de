#include "queue_module/engine/engine_path.h"

#include <cpuid.h>

#include <array>
#include <cstdint>

#include "queue_module/engine/target_entries.h"

namespace vornel::engine {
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
Path widestPath() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_POPCNT) == 0) return Path::Sse2;
  const Path withoutAvx = (ecx & bit_SSSE3) != 0 ? Path::Ssse3 : Path::Sse2;
  const std::uint32_t state = savedRegisterState();
  if ((ecx & bit_AVX) == 0 || (state & kSseAvxState) != kSseAvxState) return withoutAvx;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return withoutAvx;
  if ((ebx & bit_AVX2) == 0) return withoutAvx;
  const bool avx512 = (ebx & bit_AVX512F) != 0 && (ebx & bit_AVX512BW) != 0 &&
                      (state & kAvx512State) == kAvx512State;
  return avx512 ? Path::Avx512 : Path::Avx2;
}

constexpr std::size_t kPaths = 4;

std::size_t indexOf(Path path) { return static_cast<std::size_t>(path); }

// Each path's entry, or null where this CPU cannot run the path.
std::array<GroupsEntry, kPaths> entriesTheCpuRuns() {
  const std::array<GroupsEntry, kPaths> all = {sse2::runGroups, ssse3::runGroups, avx2::runGroups,
                                               avx512::runGroups};
  std::array<GroupsEntry, kPaths> runnable{};
  for (std::size_t i = 0; i <= indexOf(widestPath()); ++i) runnable[i] = all[i];
  return runnable;
}

// The path table, filled once when the library loads, the path selected and the entry
// runGroups calls: the selected path's, or one a test gave.
const std::array<GroupsEntry, kPaths> entries = entriesTheCpuRuns();
Path selected = widestPath();
GroupsEntry running = entries[indexOf(selected)];

}  // namespace

bool cpuRuns(Path path) { return entries[indexOf(path)] != nullptr; }

std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  return running(next, input, output, count, lastNext, ring);
}

Path selectedPath() { return selected; }

bool selectPath(Path path) {
  if (!cpuRuns(path)) return false;
  selected = path;
  running = entries[indexOf(path)];
  return true;
}

void runEntryInstead(GroupsEntry entry) { running = entry; }

}  // namespace vornel::engine

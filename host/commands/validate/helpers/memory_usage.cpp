#include "host/commands/validate/helpers/memory_usage.h"

#if defined(_WIN32)
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>

#include <vector>
#else
#include <malloc.h>
#endif

namespace semhost {

#if defined(_WIN32)

namespace {

std::optional<std::int64_t> busyHeapBytes() {
  std::vector<HANDLE> heaps(64);
  DWORD count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  if (count == 0) return std::nullopt;
  if (count > heaps.size()) {
    heaps.resize(count);
    count = GetProcessHeaps(count, heaps.data());
  }
  std::int64_t busy = 0;
  for (DWORD h = 0; h < count && h < heaps.size(); ++h) {
    if (!HeapLock(heaps[h])) return std::nullopt;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[h], &entry)) {
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    }
    const bool walked = GetLastError() == ERROR_NO_MORE_ITEMS;
    HeapUnlock(heaps[h]);
    if (!walked) return std::nullopt;
  }
  return busy;
}

}  // namespace

std::optional<MemoryReading> readMemoryInUse() {
  if (const auto busy = busyHeapBytes(); busy && *busy > 0) {
    return MemoryReading{*busy, 4096, "bytes in busy blocks of the process heaps"};
  }
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(),
                           reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                           sizeof counters) &&
      counters.PrivateUsage > 0) {
    return MemoryReading{static_cast<std::int64_t>(counters.PrivateUsage), 256 * 1024,
                         "private bytes (GetProcessMemoryInfo)"};
  }
  return std::nullopt;
}

#else

std::optional<MemoryReading> readMemoryInUse() {
  const struct mallinfo2 info = mallinfo2();
  // Small blocks in the arenas plus the large ones malloc maps on their own. A running semhost
  // always has some in use: none means another allocator answers for malloc (a sanitizer's,
  // whose quarantine of freed blocks also makes the resident size useless as a measure).
  const auto inUse = static_cast<std::int64_t>(info.uordblks + info.hblkhd);
  if (inUse <= 0) return std::nullopt;
  return MemoryReading{inUse, 4096, "heap bytes in use (mallinfo2)"};
}

#endif

}  // namespace semhost

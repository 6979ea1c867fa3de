#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace semhost {

// A reading of how much memory the process holds, for comparing two moments of one run.
struct MemoryReading {
  std::int64_t bytes = 0;
  // Growth below this many bytes is noise of the measure, not a leak.
  std::int64_t noise = 0;
  std::string measure;  // what was read, for the report
};

// Heap bytes in use where the platform tells them exactly (glibc's mallinfo2; the Windows
// process heaps walked block by block), otherwise the private bytes of the process
// (GetProcessMemoryInfo), which grow in whole pages. Nothing when neither can be read, as under
// a sanitizer's allocator.
std::optional<MemoryReading> readMemoryInUse();

}  // namespace semhost

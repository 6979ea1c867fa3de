/*
 * Counts calls to the allocation functions while a CountAllocations object lives. Each call is
 * reported to noteAllocationCall, which adds to process-wide atomic counters unless counting is
 * off or paused, and calls copies those counters out. Because they are shared, two
 * CountAllocations objects must not overlap: the second would zero the first one's counts, and
 * whichever ends first would stop both.
 */
#include "host/hosting/allocation_count.h"

#include <atomic>
#include <cstdlib>

#if !defined(_WIN32)
#include <valgrind/valgrind.h>
#endif

namespace semhost {

namespace {

// AllocationFunction values index callCounts directly, so they must stay below this.
constexpr int kFunctions = 6;
std::atomic<std::uint32_t> callCounts[kFunctions];
std::atomic<bool> counting{false};
// A count rather than a flag, so that pauses may nest or overlap between threads.
std::atomic<int> pauses{0};

std::uint32_t countOf(AllocationFunction function) {
  return callCounts[static_cast<int>(function)].load(std::memory_order_relaxed);
}

}  // namespace

std::uint32_t AllocationCalls::total() const {
  return malloc + calloc + realloc + free + operatorNew + operatorDelete;
}

std::string AllocationCalls::text() const {
  std::string listed;
  const std::pair<std::uint32_t, const char*> calls[] = {{malloc, "malloc"},
                                                         {calloc, "calloc"},
                                                         {realloc, "realloc"},
                                                         {free, "free"},
                                                         {operatorNew, "operator new"},
                                                         {operatorDelete, "operator delete"}};
  for (const auto& [count, name] : calls) {
    if (count == 0) continue;
    listed += (listed.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  return listed.empty() ? "none" : listed;
}

void noteAllocationCall(AllocationFunction function) noexcept {
  // Relaxed order is enough, as the counters guard no other data.
  if (!counting.load(std::memory_order_relaxed) || pauses.load(std::memory_order_relaxed) > 0) {
    return;
  }
  callCounts[static_cast<int>(function)].fetch_add(1, std::memory_order_relaxed);
}

CountAllocations::CountAllocations() {
  // Zeroed before counting is switched on, so that no call noted in between is wiped.
  for (auto& count : callCounts) count.store(0, std::memory_order_relaxed);
  counting.store(true);
}

CountAllocations::~CountAllocations() { counting.store(false); }

AllocationCalls CountAllocations::calls() const {
  AllocationCalls c;
  c.malloc = countOf(AllocationFunction::Malloc);
  c.calloc = countOf(AllocationFunction::Calloc);
  c.realloc = countOf(AllocationFunction::Realloc);
  c.free = countOf(AllocationFunction::Free);
  c.operatorNew = countOf(AllocationFunction::OperatorNew);
  c.operatorDelete = countOf(AllocationFunction::OperatorDelete);
  return c;
}

// A pause holds for the whole process, so calls from other threads go uncounted too.
PauseAllocationCount::PauseAllocationCount() { pauses.fetch_add(1); }
PauseAllocationCount::~PauseAllocationCount() { pauses.fetch_sub(1); }

// Gives the reason why calls cannot be counted, or empty text when the probe saw its own malloc.
// The probe starts a count and so resets the counters; it must not run while another count is
// alive.
std::string allocationCountUnavailable() {
#if defined(_WIN32)
  return "allocation calls are counted by the Linux builds of semhost only";
#elif SEMHOST_SANITIZER_ALLOCATOR
  return "this semhost is built with a sanitizer, whose allocator semhost cannot interpose";
#else
  if (RUNNING_ON_VALGRIND)
    return "running under valgrind, whose allocator semhost cannot interpose";
  // Called through volatile pointers, so that the compiler cannot drop the pair.
  void* (*volatile allocate)(std::size_t) = &std::malloc;
  void (*volatile release)(void*) = &std::free;
  AllocationCalls seen;
  {
    CountAllocations count;
    release(allocate(16));
    seen = count.calls();
  }
  // The probe has just called malloc once, so 0 means that the call never reached
  // noteAllocationCall.
  if (seen.malloc == 0) {
    return "this program lacks semhost's counting allocator (the semhost executable has it)";
  }
  return "";
#endif
}

}  // namespace semhost

#pragma once

#include <cstdint>
#include <string>

// Builds whose allocator belongs to a sanitizer: semhost defines no allocation functions there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SEMHOST_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SEMHOST_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef SEMHOST_SANITIZER_ALLOCATOR
#define SEMHOST_SANITIZER_ALLOCATOR 0
#endif

namespace semhost {

// The allocation functions whose calls are counted.
enum class AllocationFunction { Malloc, Calloc, Realloc, Free, OperatorNew, OperatorDelete };

// Calls of each allocation function while a CountAllocations lived.
struct AllocationCalls {
  std::uint32_t malloc = 0, calloc = 0, realloc = 0, free = 0, operatorNew = 0, operatorDelete = 0;
  std::uint32_t total() const;
  std::string text() const;  // the functions called, "1 malloc, 1 free"
};

// Called by semhost's own definitions of the allocation functions (in the Linux semhost
// executable) on every call. Takes no lock and allocates nothing.
void noteAllocationCall(AllocationFunction function) noexcept;

// Counts allocation calls while it lives (one at a time), except those made while a
// PauseAllocationCount lives.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  AllocationCalls calls() const;
};

// Stops the count while semhost itself runs inside module code: while its callback answers a
// module's request.
class PauseAllocationCount {
 public:
  PauseAllocationCount();
  ~PauseAllocationCount();
  PauseAllocationCount(const PauseAllocationCount&) = delete;
  PauseAllocationCount& operator=(const PauseAllocationCount&) = delete;
};

// Why this process cannot count allocation calls, or "" when it can: the Windows builds and
// the sanitizers' allocators cannot be interposed, valgrind replaces the allocator, and only
// the semhost executable holds the counting definitions (a test program linking semhost's
// library does not).
std::string allocationCountUnavailable();

}  // namespace semhost

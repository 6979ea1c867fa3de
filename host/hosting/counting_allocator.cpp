// semhost's own definitions of the C allocation functions and the C++ allocation operators, so
// that validate can count the calls a module makes while its process routine runs. Linked into
// the semhost executable only, which the module's own calls resolve to first; they forward to
// the C library's allocator. Left out on Windows and where a sanitizer owns the allocator.
#include "host/hosting/allocation_count.h"

#if !defined(_WIN32) && !SEMHOST_SANITIZER_ALLOCATOR

#include <cstddef>
#include <new>

// Default visibility keeps a symbol open to binding from other loaded objects; a hidden one could
// be reached only from inside the executable.
#define SEMHOST_EXPORTED __attribute__((visibility("default")))

using semhost::AllocationFunction;
using semhost::noteAllocationCall;

// The C library's own entry points to its allocator.
extern "C" {
// Forwarding has to use these names: a plain malloc or free here would come back to the
// definitions below and recurse without end.
void* __libc_malloc(std::size_t size) noexcept;
void* __libc_calloc(std::size_t count, std::size_t size) noexcept;
void* __libc_realloc(void* block, std::size_t size) noexcept;
void __libc_free(void* block) noexcept;
void* __libc_memalign(std::size_t alignment, std::size_t size) noexcept;

// The call is noted before it is forwarded, so a request that fails and answers null is counted
// too.
SEMHOST_EXPORTED void* malloc(std::size_t size) noexcept {
  noteAllocationCall(AllocationFunction::Malloc);
  return __libc_malloc(size);
}
// count and size travel on separately, so the C library itself judges whether their product
// overflows.
SEMHOST_EXPORTED void* calloc(std::size_t count, std::size_t size) noexcept {
  noteAllocationCall(AllocationFunction::Calloc);
  return __libc_calloc(count, size);
}
// Counts once under its own name, also when block is null and the call acts as a plain allocation.
SEMHOST_EXPORTED void* realloc(void* block, std::size_t size) noexcept {
  noteAllocationCall(AllocationFunction::Realloc);
  return __libc_realloc(block, size);
}
SEMHOST_EXPORTED void free(void* block) noexcept {
  noteAllocationCall(AllocationFunction::Free);
  __libc_free(block);
}
}

namespace {

// operator new's contract: a block or std::bad_alloc (after the new handler had its chances).
void* allocateOrThrow(std::size_t size, std::size_t alignment) {
  // malloc(0) may answer null, which the loop would take for exhaustion, while operator new owes
  // its caller a non-null address even for size 0.
  if (size == 0) size = 1;
  // Each round follows a handler that returned, perhaps having freed memory. A handler that
  // returns without helping is simply called again; the loop ends by a block, a throw, or a
  // handler that was removed.
  for (;;) {
    // Where max_align_t is 16, an alignment of 16 takes malloc and one of 64 takes memalign.
    void* block = alignment <= alignof(std::max_align_t) ? __libc_malloc(size)
                                                         : __libc_memalign(alignment, size);
    if (block != nullptr) return block;
    std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

// Noted here and not in the loop, so handler retries still make one call. The loop uses the C
// library's entry directly, so the same new is not counted as a malloc as well.
void* allocate(std::size_t size, std::size_t alignment) {
  noteAllocationCall(AllocationFunction::OperatorNew);
  return allocateOrThrow(size, alignment);
}

// The throwing path is reused and its failure turned into null. A new handler may throw only
// bad_alloc or a type derived from it, since another exception would meet noexcept and end the
// program.
void* allocateOrNull(std::size_t size, std::size_t alignment) noexcept {
  noteAllocationCall(AllocationFunction::OperatorNew);
  try {
    return allocateOrThrow(size, alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// One function serves blocks from both branches of allocateOrThrow, because __libc_free takes
// malloc and memalign blocks alike.
void release(void* block) noexcept {
  noteAllocationCall(AllocationFunction::OperatorDelete);
  __libc_free(block);
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

// Array forms go straight to the helper instead of through the single-object operator, so one
// new[] adds one to the count.
SEMHOST_EXPORTED void* operator new(std::size_t size) { return allocate(size, kPlain); }
SEMHOST_EXPORTED void* operator new[](std::size_t size) { return allocate(size, kPlain); }
SEMHOST_EXPORTED void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
SEMHOST_EXPORTED void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocateOrNull(size, kPlain);
}
SEMHOST_EXPORTED void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
SEMHOST_EXPORTED void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
SEMHOST_EXPORTED void* operator new(std::size_t size, std::align_val_t alignment,
                                    const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}
SEMHOST_EXPORTED void* operator new[](std::size_t size, std::align_val_t alignment,
                                      const std::nothrow_t&) noexcept {
  return allocateOrNull(size, static_cast<std::size_t>(alignment));
}

SEMHOST_EXPORTED void operator delete(void* block) noexcept { release(block); }
SEMHOST_EXPORTED void operator delete[](void* block) noexcept { release(block); }
// The size is dropped: the C library finds it from the block.
SEMHOST_EXPORTED void operator delete(void* block, std::size_t) noexcept { release(block); }
SEMHOST_EXPORTED void operator delete[](void* block, std::size_t) noexcept { release(block); }
SEMHOST_EXPORTED void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
SEMHOST_EXPORTED void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}
// The alignment is not needed to free the block, so these forms count and release like the plain
// ones.
SEMHOST_EXPORTED void operator delete(void* block, std::align_val_t) noexcept { release(block); }
SEMHOST_EXPORTED void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
SEMHOST_EXPORTED void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
SEMHOST_EXPORTED void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
SEMHOST_EXPORTED void operator delete(void* block, std::align_val_t,
                                      const std::nothrow_t&) noexcept {
  release(block);
}
SEMHOST_EXPORTED void operator delete[](void* block, std::align_val_t,
                                        const std::nothrow_t&) noexcept {
  release(block);
}

#endif

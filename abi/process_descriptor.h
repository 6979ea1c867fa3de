#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/calling_convention.h"

namespace vornel {

// A routine the host calls for every block of samples.
//   instance  the HostRecord's instance field
//   offset    index of the first sample of the block within every pin buffer
//   count     number of samples in the block (0 or more)
using ProcessRoutine = void(SEM_CALL*)(void* instance, std::int32_t offset, std::int32_t count);

// Names the instance's current process routine. Owned by the instance; the host learns its
// address through command 13 and may read it for the instance's lifetime.
struct ProcessDescriptor {
  ProcessRoutine routine;  // never null once constructed: the empty routine until open
  std::int32_t words[3];   // qualifiers of the routine; this library always sets them to 0
};

// The answer to command 13: one record shared by all instances, refilled by every command 13.
struct ProcessDescriptorAnswer {
  std::int32_t first;             // always 1
  std::int32_t second;            // always 16
  ProcessDescriptor* descriptor;  // the asking instance's descriptor
  std::int32_t last;              // always 0
};

static_assert(offsetof(ProcessDescriptor, words) == sizeof(void*));
static_assert(offsetof(ProcessDescriptorAnswer, descriptor) == 8);
#if SEM_ADDRESSES_ARE_32_BIT
static_assert(sizeof(ProcessDescriptor) == 4 + 3 * 4);
static_assert(sizeof(ProcessDescriptorAnswer) == 4 * 4);
static_assert(offsetof(ProcessDescriptorAnswer, last) == 12);
#endif

}  // namespace vornel

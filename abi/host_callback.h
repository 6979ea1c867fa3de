#pragma once

#include <cstdint>

#include "abi/calling_convention.h"

namespace vornel {

struct HostRecord;

// The routine the host passes to makeModule; the module sends every HostRequest through it.
//   record   the HostRecord of the asking instance
//   request  a HostRequest number
//   index, value, pointer, opt   as the request defines them; 0 when unused
// The result is request-specific: a pin count, a tag, or (GetPinBuffer) a buffer address, so it
// is address-sized (32 bits on 32-bit hosts).
using HostCallback = std::intptr_t(SEM_CALL*)(HostRecord* record, std::int32_t request,
                                              std::int32_t index, std::int32_t value, void* pointer,
                                              float opt);

}  // namespace vornel

#pragma once

#include "abi/host_record.h"

namespace vornel {

// The dispatcher and event entries every HostRecord carries. Each finds the ModuleBase from the
// record's instance field and runs one operation on it.
std::intptr_t SEM_CALL dispatcherEntry(HostRecord* record, std::int32_t command, std::int32_t index,
                                       std::int32_t value, void* pointer, float opt);
void SEM_CALL eventEntry(void* instance, HostEvent* event);

}  // namespace vornel

#pragma once

#include <cstdint>

#include "abi/calling_convention.h"
#include "abi/host_callback.h"
#include "abi/host_record.h"
#include "abi/module_properties.h"

namespace vornel {

// The two functions a module library exports, under these undecorated names, with the C calling
// convention. A host finds them by name and calls nothing else of the library directly.

// getModuleProperties(index, properties): writes the version number into `properties` whatever
// the index; for index 0 also the name, identifier and about text, answering 1. Any other index
// answers 0, and so does a null record. The host owns the record; the texts are static.
using GetModulePropertiesFn = std::int32_t(SEM_CALL*)(std::int32_t index,
                                                      ModuleProperties* properties);
inline constexpr char kGetModulePropertiesName[] = "getModuleProperties";

// makeModule(index, kind, callback, hostValue): makes one instance of module `index` for host
// kind `kind` and answers the address of its HostRecord, which stays valid until command 1 (close)
// destroys the instance; null when the library has no such module or memory runs out. The
// instance keeps `callback` and `hostValue` for its lifetime.
using MakeModuleFn = HostRecord*(SEM_CALL*)(std::int32_t index, std::int32_t kind,
                                            HostCallback callback, std::int32_t hostValue);
inline constexpr char kMakeModuleName[] = "makeModule";

}  // namespace vornel

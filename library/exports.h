#pragma once

#include <cstdint>

#include "abi/host_callback.h"
#include "abi/host_record.h"
#include "abi/module_properties.h"

#if defined(_WIN32)
#define SEM_EXPORT __declspec(dllexport)
#else
#define SEM_EXPORT __attribute__((visibility("default")))
#endif

// The library's only two exported functions. Every other symbol is hidden.
extern "C" {

// Writes the version number into `properties` whatever the index. For index 0 it also writes the
// name, identifier and about text and answers 1; any other index answers 0. A null record
// answers 0.
SEM_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                     vornel::ModuleProperties* properties) noexcept;

// Creates one queue module when index is 0 and kind is 1 and answers the address of its
// HostRecord; answers null otherwise, and when memory runs out.
SEM_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                   vornel::HostCallback callback,
                                                   std::int32_t hostValue) noexcept;
}

#pragma once

// Module.sem itself, library/: the two exported functions (exports.cpp), the about text
// (about_text.cpp), the Windows load notification (dll_main.cpp), the export lists (Module.def,
// exports.map) and the patch builders' guide that the release carries (guide.txt).

#include <cstdint>

#include <type_traits>

#include "abi/entry_points.h"

#if defined(_WIN32)
#define SEM_EXPORT __declspec(dllexport)
#else
#define SEM_EXPORT __attribute__((visibility("default")))
#endif

// The library's only two exported functions (see abi/entry_points.h); every other symbol is hidden.
// This library has one module, the queue: index 0, host kind 1.
extern "C" {

SEM_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                     vornel::ModuleProperties* properties) noexcept;

SEM_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                   vornel::HostCallback callback,
                                                   std::int32_t hostValue) noexcept;
}

static_assert(std::is_convertible_v<decltype(&getModuleProperties), vornel::GetModulePropertiesFn>);
static_assert(std::is_convertible_v<decltype(&makeModule), vornel::MakeModuleFn>);

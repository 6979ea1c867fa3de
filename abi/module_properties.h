#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/calling_convention.h"

namespace vornel {

// Filled by getModuleProperties. The host owns the record; the texts are static and live as long
// as the library is loaded. The library writes only name, identifier, aboutText and version.
struct ModuleProperties {
  const char* name;        // zero-terminated display name
  const char* identifier;  // zero-terminated unique identifier
  const char* aboutText;   // zero-terminated multi-line description, lines end with '\n'
  const void* hostField1;  // left as the host set it
  const void* hostField2;  // left as the host set it
  std::int32_t version;    // version number, e.g. 2230
};

static_assert(offsetof(ModuleProperties, identifier) == 1 * sizeof(void*));
static_assert(offsetof(ModuleProperties, aboutText) == 2 * sizeof(void*));
static_assert(offsetof(ModuleProperties, version) == 5 * sizeof(void*));
#if SEM_ADDRESSES_ARE_32_BIT
static_assert(offsetof(ModuleProperties, name) == 0);
static_assert(offsetof(ModuleProperties, identifier) == 4);
static_assert(offsetof(ModuleProperties, aboutText) == 8);
static_assert(offsetof(ModuleProperties, version) == 20);
static_assert(sizeof(ModuleProperties) == 5 * 4 + 4);
#endif

}  // namespace vornel

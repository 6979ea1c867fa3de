// The module-file target's seed of a real shared object (fuzz/CMakeLists.txt builds it): the two
// exports and nothing else, linked without the C runtime into about a kilobyte, so that its
// mutants pass the header check and reach the system loader's reading of the dynamic section,
// the symbols and the relocations. Both answer as a library without modules does.
#include "abi/entry_points.h"

using vornel::HostCallback;
using vornel::HostRecord;
using vornel::ModuleProperties;

extern "C" {

__attribute__((visibility("default"))) std::int32_t SEM_CALL
getModuleProperties(std::int32_t, ModuleProperties*) {
  return 0;
}

__attribute__((visibility("default"))) HostRecord* SEM_CALL makeModule(std::int32_t, std::int32_t,
                                                                       HostCallback, std::int32_t) {
  return nullptr;
}
}

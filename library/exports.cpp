/*
 * Lets a host read the module's identity and create instances, each handed out as the HostRecord
 * embedded in a new QueueModule.
 */
#include "library/exports.h"

#include <new>

#include "library/about_text.h"
#include "queue_module/queue_module.h"

extern "C" {

std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                          vornel::ModuleProperties* properties) noexcept {
  if (properties == nullptr) return 0;
  // Written before the index is checked: index 5 answers 0 and gets the version, but its other
  // fields stay as they were.
  properties->version = vornel::kModuleVersion;
  if (index != 0) return 0;
  properties->name = vornel::kModuleName;
  properties->identifier = vornel::kModuleIdentifier;
  properties->aboutText = vornel::kAboutText;
  return 1;
}

vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                        vornel::HostCallback callback,
                                        std::int32_t hostValue) noexcept {
  if (index != 0 || kind != 1) return nullptr;
  // The nothrow form turns lack of memory into a null answer; an exception leaving this noexcept
  // function would end the host process.
  auto* module = new (std::nothrow) vornel::QueueModule(callback, hostValue);
  return module == nullptr ? nullptr : module->hostRecord();
}
}

/*
 * Turns the host's numbered commands into calls of ModuleBase's operations. dispatcherEntry finds
 * the module through the record's instance field and hands the arguments to dispatch, where a
 * command outside the switch answers 0.
 */
#include "abi/host_command.h"
#include "module_base/host_entries.h"
#include "module_base/module_base.h"

namespace vornel {

namespace {

// Shared by all instances; refilled by every command 13. Hosts read it right after asking.
ProcessDescriptorAnswer processDescriptorAnswer{};

std::intptr_t answerProcessDescriptor(ProcessDescriptor* descriptor) noexcept {
  // The answer points at the module's own descriptor, so a routine installed later shows through
  // it, and the pointer is valid only as long as the module.
  processDescriptorAnswer = {1, 16, descriptor, 0};
  return reinterpret_cast<std::intptr_t>(&processDescriptorAnswer);
}

}  // namespace

std::intptr_t ModuleBase::dispatch(std::int32_t command, std::int32_t index, std::int32_t value,
                                   void* pointer, float opt) noexcept {
  switch (static_cast<HostCommand>(command)) {
    case HostCommand::Open: open(); return 0;
    case HostCommand::Close:
      close();
      // close runs first, while the derived module is still whole. The record lies inside the
      // module, so nothing may touch either after this.
      delete this;
      return 1;
    case HostCommand::SetSampleRate: setSampleRate(opt); return 0;
    case HostCommand::SetBlockSize: setBlockSize(value); return 0;
    case HostCommand::GetPinProperties:
      return getPinProperties(index, static_cast<PinDescription*>(pointer)) ? 1 : 0;
    case HostCommand::Command8:
      // Index 0 or below runs only the first hook; index 3 runs both, in this order.
      onCommand8();
      if (index > 0) onCommand8Index(index);
      return 0;
    case HostCommand::Command12: onCommand12(value, index, pointer); return 0;
    case HostCommand::GetProcessDescriptor: return answerProcessDescriptor(&descriptor);
  }
  return 0;
}

std::intptr_t SEM_CALL dispatcherEntry(HostRecord* record, std::int32_t command, std::int32_t index,
                                       std::int32_t value, void* pointer, float opt) {
  return static_cast<ModuleBase*>(record->instance)->dispatch(command, index, value, pointer, opt);
}

}  // namespace vornel

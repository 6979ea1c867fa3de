#include "queue_module/queue_module.h"

#include <cstdlib>

namespace vornel {

QueueModule::QueueModule(HostCallback callback, std::int32_t hostValue) noexcept
    : ModuleBase(callback, hostValue) {}

QueueModule::~QueueModule() { std::free(slots); }

void QueueModule::open() noexcept {
  ModuleBase::open();
  installProcess(&QueueModule::processPlain);
}

void QueueModule::installProcess(ProcessRoutine routine) noexcept {
  setProcessFunction(ProcessDescriptor{routine, {0, 0, 0}});
}

void QueueModule::resetPositions() noexcept {
  readPos = 0;
  writePos = length - 1;
}

}  // namespace vornel

#include "module_base/host_entries.h"
#include "module_base/module_base.h"

namespace vornel {

void ModuleBase::handleEvent(HostEvent* event) noexcept {
  if (event == nullptr) return;
  switch (static_cast<HostEventType>(event->type)) {
    case HostEventType::PinStateChange: deliverPinStateChange(event->index, event->value); return;
    case HostEventType::ValueEvent:
      onValueEvent(event->stamp, event->value, event->secondValue);
      return;
    case HostEventType::RoutineCall:
      if (event->routine != nullptr) event->routine(this);
      return;
  }
}

// An index outside the table, an empty entry or a missing table comes from a confused host:
// such an event is ignored rather than trusted.
void ModuleBase::deliverPinStateChange(std::int32_t index, std::int32_t state) noexcept {
  Pin* pin = pinTable == nullptr ? nullptr : pinTable->find(index);
  if (pin == nullptr) return;
  pin->state = state;
  pin->owner->onPinStateChange(*pin);
  if (state == static_cast<std::int32_t>(PinState::OneOff)) {
    pin->state = static_cast<std::int32_t>(PinState::Stopped);
  }
}

void SEM_CALL eventEntry(void* instance, HostEvent* event) {
  static_cast<ModuleBase*>(instance)->handleEvent(event);
}

}  // namespace vornel

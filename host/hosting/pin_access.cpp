/*
 * Builds the event for a changed pin: the table index goes in `index`, the new state in `value`.
 */
#include "host/hosting/pin_access.h"

namespace semhost {

vornel::HostEvent pinStateEvent(std::int32_t entry, std::int32_t state) {
  vornel::HostEvent event{};
  event.type = static_cast<std::int32_t>(vornel::HostEventType::PinStateChange);
  event.value = state;
  event.index = entry;
  return event;
}

}  // namespace semhost

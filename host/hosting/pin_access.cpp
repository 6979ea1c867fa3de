#include "host/hosting/pin_access.h"

#include <algorithm>

namespace semhost {

std::int32_t tableIndexOf(const std::vector<vornel::PinDescription>& pins, std::int32_t pin) {
  if (pin < 0 || static_cast<std::size_t>(pin) >= pins.size()) return -1;
  if (!vornel::entersPinTable(pins[pin])) return -1;
  return static_cast<std::int32_t>(
      std::count_if(pins.begin(), pins.begin() + pin, vornel::entersPinTable));
}

std::int32_t tableEntryCount(const std::vector<vornel::PinDescription>& pins) {
  return static_cast<std::int32_t>(std::count_if(pins.begin(), pins.end(), vornel::entersPinTable));
}

vornel::HostEvent pinStateEvent(std::int32_t entry, std::int32_t state) {
  vornel::HostEvent event{};
  event.type = static_cast<std::int32_t>(vornel::HostEventType::PinStateChange);
  event.value = state;
  event.index = entry;
  return event;
}

}  // namespace semhost

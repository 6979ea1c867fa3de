#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/host_event.h"
#include "abi/pin_description.h"

// What every harness that plays the host does with a module's pins, semhost's ModuleHost and the
// fuzz host alike: the values a host stores in pin
// variables, and the event that reports a change.
namespace semhost {

// Whether a pin carries a stream of samples (a buffer address in its variable), and which way.
inline bool isAudio(const vornel::PinDescription& d) {
  return d.dataType == static_cast<std::int32_t>(vornel::PinDataType::AudioStream);
}
inline bool isAudioInput(const vornel::PinDescription& d) {
  return isAudio(d) && d.direction == static_cast<std::int32_t>(vornel::PinDirection::Input);
}
inline bool isAudioOutput(const vornel::PinDescription& d) {
  return isAudio(d) && d.direction == static_cast<std::int32_t>(vornel::PinDirection::Output);
}

// Stores `value` in the pin's variable as a host does, as its bytes: a float, a 16-bit choice, or
// the address of a sample buffer or of text. Nothing for a pin without a variable.
template <typename Value>
void storeInVariable(const vornel::PinDescription& pin, const Value& value) {
  if (pin.variable != nullptr) std::memcpy(pin.variable, &value, sizeof value);
}

// What a host stores when it connects the pins, in order: in each audio pin's variable the
// address `buffer(pin)` answers (its sample buffer, or null), in each text pin's the address
// `text(pin)` answers. Pins without a variable are skipped.
template <typename Buffer, typename Text>
void connectPins(const std::vector<vornel::PinDescription>& pins, Buffer buffer, Text text) {
  for (std::size_t i = 0; i < pins.size(); ++i) {
    const auto pin = static_cast<std::int32_t>(i);
    if (pins[i].variable == nullptr) continue;
    if (isAudio(pins[i])) {
      float* const address = buffer(pin);
      storeInVariable(pins[i], address);
    } else if (pins[i].dataType == static_cast<std::int32_t>(vornel::PinDataType::Text)) {
      const char* const address = text(pin);
      storeInVariable(pins[i], address);
    }
  }
}

// The event telling the module that the pin at table index `entry` changed to `state` (any
// number, as a host may send).
vornel::HostEvent pinStateEvent(std::int32_t entry, std::int32_t state);

}  // namespace semhost

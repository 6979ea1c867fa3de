#pragma once

#include <cstdint>

namespace vornel {

// State of a pin as the host reports it through type-0 events.
enum class PinState : std::int32_t {
  Stopped = 0,    // not changing
  OneOff = 1,     // a single change; lasts only for the onPinStateChange call that reports it
  Streaming = 2,  // changing continuously
};

}  // namespace vornel

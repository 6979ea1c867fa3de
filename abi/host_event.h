#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/calling_convention.h"

namespace vornel {

// A routine of the module that a type-21 event asks the module to run; it is given the instance.
using EventRoutine = void(SEM_CALL*)(void* instance);

// Event types the module acts on; every other type is ignored.
enum class HostEventType : std::int32_t {
  PinStateChange = 0,  // index: table index of the pin, value: its new PinState
  ValueEvent = 2,      // stamp, value and secondValue go to onValueEvent
  RoutineCall = 21,    // routine: run on the module
};

// An event from the host. The host owns the record; the module reads only the fields below, all
// within the first 16 bytes plus one address, and only during the event call.
struct HostEvent {
  std::int32_t stamp;        // type 2: first argument of onValueEvent
  std::int32_t type;         // a HostEventType, or anything else (ignored)
  std::int32_t value;        // type 0: new pin state; type 2: second argument of onValueEvent
  std::int16_t secondValue;  // type 2: third argument of onValueEvent
  std::int16_t unread;       // not read
  union {
    std::int32_t index;    // type 0: table index of the pin (any value; checked before use)
    EventRoutine routine;  // type 21: the routine to run
  };
};

static_assert(offsetof(HostEvent, stamp) == 0);
static_assert(offsetof(HostEvent, type) == 4);
static_assert(offsetof(HostEvent, value) == 8);
static_assert(offsetof(HostEvent, secondValue) == 12);
static_assert(offsetof(HostEvent, index) == 16);
static_assert(offsetof(HostEvent, routine) == 16);
#if SEM_ADDRESSES_ARE_32_BIT
static_assert(sizeof(HostEvent) == 4 * 4 + 4);
#endif

}  // namespace vornel

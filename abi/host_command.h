#pragma once

#include <cstdint>

namespace vornel {

// Commands the host sends through the dispatcher entry. Every other number, negative ones
// included, is answered with 0 and has no effect.
enum class HostCommand : std::int32_t {
  Open = 0,                   // open(); result 0
  Close = 1,                  // close(), then the instance is destroyed; result 1
  SetSampleRate = 2,          // opt: sample rate in Hz; result 0
  SetBlockSize = 3,           // value: block size in samples; result 0
  GetPinProperties = 6,       // index: pin, pointer: PinDescription*; result 1 if answered
  Command8 = 8,               // onCommand8(), then onCommand8Index(index) when index > 0
  Command12 = 12,             // onCommand12(value, index, pointer)
  GetProcessDescriptor = 13,  // result: address of the shared ProcessDescriptorAnswer
};

}  // namespace vornel

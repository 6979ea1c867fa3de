#pragma once

#include <cstdint>

namespace vornel {

// Requests a module sends to its host through HostCallback. Arguments a request does not use are
// passed as 0. The numbers are part of the host ABI.
enum class HostRequest : std::int32_t {
  SetPinStatus = 0,     // index: pin, value: new state (1 or 2), pointer: tag from GetStatusTag
  GetStatusTag = 3,     // result: a 32-bit tag, passed on unchanged to SetPinStatus
  GetPinBuffer = 7,     // index: pin; result: address of that pin's sample buffer
  Suspend = 10,         // the module asks to be put to sleep; result ignored
  GetPinCount = 14,     // result: number of pins of this instance
  ResolvePath = 16,     // index: pin 2, value: buffer size (300), pointer: the module's buffer
  ProcessChanged = 22,  // the process routine changed; result ignored
};

// Size in bytes of the path buffer the module hands to ResolvePath.
inline constexpr std::int32_t kResolvedPathSize = 300;

}  // namespace vornel

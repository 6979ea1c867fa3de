#pragma once

#include <cstdint>

// The queue module's pins by the index of their description. Every one enters the pin table, so
// each is its table index too, the index of its events and requests. Hosts know pins by their
// descriptions; these names are for the module, its tests and its fuzz targets.
namespace vornel::queue_pin {

inline constexpr std::int32_t kInput = 0;        // "Input": audio in, the value a push stores
inline constexpr std::int32_t kNext = 1;         // "Next": audio in, a rising edge pushes
inline constexpr std::int32_t kFileName = 2;     // "File Name": text, the data file's name
inline constexpr std::int32_t kClear = 3;        // "Clear": enumeration No, Yes
inline constexpr std::int32_t kOutput = 4;       // "Output": audio out, the front value
inline constexpr std::int32_t kQueueLength = 5;  // "Queue Length": float parameter
inline constexpr std::int32_t kUseFile = 6;      // "Use File?": enumeration parameter No, Yes
inline constexpr std::int32_t kCount = 7;        // pins described

}  // namespace vornel::queue_pin

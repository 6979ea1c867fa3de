#pragma once

#include <cstdint>
#include <cstring>

namespace vornel {

// A 32-bit float sample held as its bit pattern. The module moves samples only as bits, so every
// pattern (signalling NaNs and subnormals included) passes through unchanged whatever the
// floating-point unit or its mode would do to a float.
using SampleBits = std::uint32_t;

inline SampleBits loadSample(const float* buffer, std::int32_t i) {
  SampleBits bits;
  std::memcpy(&bits, buffer + i, sizeof bits);
  return bits;
}

inline void storeSample(float* buffer, std::int32_t i, SampleBits bits) {
  std::memcpy(buffer + i, &bits, sizeof bits);
}

// n > 0.0 in IEEE terms: sign clear, not zero, not NaN. Decided on the bits, so flush-to-zero and
// denormals-are-zero modes cannot turn a subnormal into a zero.
inline bool isPositive(SampleBits n) { return n - 1u < 0x7F800000u; }

// n == 0.0 in IEEE terms: +0.0 or -0.0, nothing else (subnormals are not zero).
inline bool isZero(SampleBits n) { return (n & 0x7FFFFFFFu) == 0; }

}  // namespace vornel

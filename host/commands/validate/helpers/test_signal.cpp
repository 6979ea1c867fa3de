#include "host/commands/validate/helpers/test_signal.h"

#include <cstring>

namespace semhost {

namespace {

constexpr std::uint32_t kSign = 0x80000000u;
constexpr std::uint32_t kMantissa = 0x007FFFFFu;

}  // namespace

std::uint32_t TestSignal::nextBits() {
  const std::uint64_t r = random_.next();
  const std::uint32_t kind = r & 63;
  const std::uint32_t sign = (r >> 6 & 7) == 0 ? kSign : 0;  // one in eight is negative
  if (kind < 32) return 0;                                   // +0.0
  if (kind < 34) return kSign;                               // -0.0
  const auto mantissa = static_cast<std::uint32_t>(r >> 16) & kMantissa;
  if (kind < 38) return sign | (mantissa | 1);  // below the normal range, never zero
  // A value in [2^-14, 1): a random exponent from 113 to 126 and a random mantissa.
  const auto exponent = 113 + static_cast<std::uint32_t>(r >> 40) % 14;
  return sign | exponent << 23 | mantissa;
}

void TestSignal::fill(float* samples, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    const std::uint32_t bits = nextBits();
    std::memcpy(samples + i, &bits, sizeof bits);
  }
}

}  // namespace semhost

#pragma once

#include <cstdint>

namespace semhost {

// A small generator of 64-bit random numbers (splitmix64): the same seed gives the same
// sequence on every build.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0.
  std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Samples for audio inputs, as bits: half of them +0.0, so that the signal rises from exactly
// zero again and again; the others mostly of magnitude in [2^-14, 1) with every mantissa bit
// random (one in eight negative), and some negative zeros and values below the normal range
// (which flush-to-zero and denormals-are-zero modes treat differently). Every sample is finite.
class TestSignal {
 public:
  explicit TestSignal(std::uint64_t seed) : random_(seed) {}
  std::uint32_t nextBits();
  // Writes `count` samples at `samples` as bits.
  void fill(float* samples, std::int32_t count);

 private:
  SplitMix64 random_;
};

}  // namespace semhost

#pragma once

#include <cstdint>

#include "queue_module/engine/ring.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel::engine {

// The queue rule in its scalar form, one sample at a time: what every path must give, bit for
// bit, and what runs the samples the group loop leaves and the blocks whose buffers share memory.

// A rising edge of "Next": a positive sample after a zero one.
inline bool isRisingEdge(SampleBits previous, SampleBits n) {
  return isPositive(n) && isZero(previous);
}

// The rule over samples [from, to), in its order: each sample's "Next" and "Input" are read
// before its "Output" is written, so it holds whatever memory the buffers share. Answers the last
// "Next" sample as read (`previous` when the range is empty).
inline SampleBits runSamples(const float* next, const float* input, float* output,
                             std::int32_t from, std::int32_t to, SampleBits previous, Ring& ring) {
  for (std::int32_t i = from; i < to; ++i) {
    const SampleBits n = loadSample(next, i);
    if (isRisingEdge(previous, n)) ring.push(loadSample(input, i));
    storeSample(output, i, ring.front);
    previous = n;
  }
  return previous;
}

}  // namespace vornel::engine

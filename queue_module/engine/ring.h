#pragma once

#include <cstdint>

#include "queue_module/engine/sample_bits.h"

namespace vornel::engine {

// The queue during one block. It relies on the queue invariants: `write` is the slot the next push
// writes, and the slot after it in ring order is the read position, so a push's new front is the
// slot that `write` moves on to.
struct Ring {
  SampleBits* first;
  SampleBits* end;
  SampleBits* write;
  SampleBits front;
  // LengthReciprocal::of(length), for the dense chunks' advance().
  std::uint32_t lengthReciprocal;

  void push(SampleBits input) { front = pushAt(write, input); }

  // push() for a caller that holds the write position and the front itself: moves `at` on as
  // push() moves `write`, and answers the new front. Both bounds are read whatever the position,
  // so that the compiler may choose between them without a branch, as for a queue of one slot,
  // which wraps at every push.
  SampleBits pushAt(SampleBits*& at, SampleBits input) const {
    SampleBits* const start = first;
    *at = input;
    ++at;
    at = at == end ? start : at;
    return *at;
  }

  std::int32_t length() const { return static_cast<std::int32_t>(end - first); }
  std::int32_t writeIndex() const { return static_cast<std::int32_t>(write - first); }
};

}  // namespace vornel::engine

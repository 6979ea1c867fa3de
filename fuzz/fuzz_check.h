#pragma once

#include <cstdio>
#include <cstdlib>

#include "queue_module/queue_module_probe.h"

namespace fuzz {

// Stops the run with a report when a property the module guarantees does not hold; libFuzzer
// keeps the input that got there.
inline void check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", property);
  std::abort();
}

// The queue invariants that hold whenever slots exist: 1 <= length, 0 <= writePos < length,
// readPos == (writePos + 1) % length.
inline void checkPositions(const vornel::QueueModuleProbe& q) {
  if (q.slots() == nullptr) return;
  check(q.length() >= 1, "length >= 1");
  check(q.writePos() >= 0 && q.writePos() < q.length(), "0 <= writePos < length");
  check(q.readPos() == (q.writePos() + 1) % q.length(), "readPos == (writePos + 1) % length");
}

}  // namespace fuzz

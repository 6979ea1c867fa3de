#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "queue_module/queue_module.h"

namespace vornel {

bool QueueModule::resize() noexcept {
  if (length < 1) length = 1;
  // calloc both checks the byte count for overflow (lengths of 2^30 and more on 32-bit hosts)
  // and leaves the pages of a long, still empty queue untouched.
  auto* fresh =
      static_cast<SampleBits*>(std::calloc(static_cast<std::size_t>(length), sizeof(SampleBits)));
  if (fresh == nullptr) {
    length = previousLength;
    return false;
  }
  if (slots != nullptr) {
    previousLength = std::min(previousLength, length);
    std::memcpy(fresh, slots, static_cast<std::size_t>(previousLength) * sizeof(SampleBits));
    std::free(slots);
    if (writePos > length - 1) resetPositions();
  }
  slots = fresh;
  return true;
}

}  // namespace vornel

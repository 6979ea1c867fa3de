#pragma once

#include <xmmintrin.h>

// Sets flush-to-zero and denormals-are-zero in the SSE control register for the scope's life, as
// a host's audio thread may do, and restores the previous mode afterwards.
class FlushDenormalsScope {
 public:
  explicit FlushDenormalsScope(bool enable = true) : saved_(_mm_getcsr()) {
    if (enable) _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
  }
  ~FlushDenormalsScope() { _mm_setcsr(saved_); }
  FlushDenormalsScope(const FlushDenormalsScope&) = delete;
  FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

 private:
  static constexpr unsigned kFlushToZero = 0x8000;
  static constexpr unsigned kDenormalsAreZero = 0x0040;
  unsigned saved_;
};

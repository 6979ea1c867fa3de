#pragma once

#include <chrono>
#include <cstdint>

namespace semhost {

// "semhost: rendering NN%" on standard error, rewritten in place, for renders that take long
// enough to wonder about: shown only when standard error is a terminal, only once the render has
// run for half a second, and at most five times a second. Erased when done.
class ProgressLine {
 public:
  explicit ProgressLine(std::int64_t total);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void update(std::int64_t done);

 private:
  using Clock = std::chrono::steady_clock;
  std::int64_t total_;
  bool enabled_;
  bool shown_ = false;
  Clock::time_point start_ = Clock::now();
  Clock::time_point lastShown_ = start_;
};

}  // namespace semhost

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "queue_module/queue_module.h"

namespace vornel {

// For tests and fuzz targets only; the library never uses it. Reads and sets a QueueModule's
// private state, which a host reaches only through commands, events and process calls, and runs
// the operations the reactions run. The setters do what their comments say and nothing more:
// keeping the queue invariants is the caller's part.
class QueueModuleProbe {
 public:
  explicit QueueModuleProbe(QueueModule& queue) noexcept : q_(queue) {}

  // A length change as the "Queue Length" reaction makes it, before its resize: the old length
  // becomes previousLength.
  void setLength(std::int32_t length) noexcept {
    q_.previousLength = q_.length;
    q_.length = length;
  }
  bool resize() noexcept { return q_.resize(); }
  void resolveAndLoad() noexcept { q_.resolveAndLoad(); }
  void loadDataFile() noexcept { q_.loadDataFile(); }
  void saveDataFile() noexcept { q_.saveDataFile(); }

  std::int32_t length() const noexcept { return q_.length; }
  // The `length` slots, or null before the first resize or load.
  SampleBits* slots() const noexcept { return q_.slots; }
  std::int32_t writePos() const noexcept { return q_.writePos; }
  std::int32_t readPos() const noexcept { return q_.readPos; }
  // writePos, and readPos after it as the invariants place it; needs 1 <= length.
  void setWritePos(std::int32_t writePos) noexcept {
    q_.writePos = writePos;
    q_.readPos = (writePos + 1) % q_.length;
  }

  SampleBits lastNext() const noexcept { return q_.lastNext; }
  void setLastNext(SampleBits bits) noexcept { q_.lastNext = bits; }
  SampleBits outputValue() const noexcept { return q_.outputValue; }
  void setOutputValue(SampleBits bits) noexcept { q_.outputValue = bits; }
  std::int32_t sleepCountdown() const noexcept { return q_.sleepCountdown; }

  // The buffer addresses the host stores in the audio pins' variables.
  float* inputBuffer() const noexcept { return q_.inputBuffer; }
  float* nextBuffer() const noexcept { return q_.nextBuffer; }
  float* outputBuffer() const noexcept { return q_.outputBuffer; }
  void setBuffers(float* input, float* next, float* output) noexcept {
    q_.inputBuffer = input;
    q_.nextBuffer = next;
    q_.outputBuffer = output;
  }

  // The data file's path: kResolvedPathSize bytes, zero-terminated.
  const char* resolvedPath() const noexcept { return q_.resolvedPath; }
  // Copies `path`, cut to kResolvedPathSize - 1 bytes, with zero bytes after it.
  void setResolvedPath(const char* path) noexcept {
    const std::size_t length = std::min(std::strlen(path), std::size_t{kResolvedPathSize - 1});
    std::memset(q_.resolvedPath, 0, kResolvedPathSize);
    std::memcpy(q_.resolvedPath, path, length);
  }

 private:
  QueueModule& q_;
};

}  // namespace vornel

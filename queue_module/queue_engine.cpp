#include <algorithm>

#include "queue_module/queue_module.h"

namespace vornel {

void SEM_CALL QueueModule::processPlain(void* instance, std::int32_t offset, std::int32_t count) {
  auto& q = *static_cast<QueueModule*>(instance);
  if (q.inputBuffer == nullptr || q.nextBuffer == nullptr || q.outputBuffer == nullptr) return;
  const float* input = q.inputBuffer + offset;
  const float* next = q.nextBuffer + offset;
  float* output = q.outputBuffer + offset;
  SampleBits* const slots = q.slots;
  const std::int32_t length = q.length;
  std::int32_t writePos = q.writePos;
  std::int32_t readPos = q.readPos;
  SampleBits lastNext = q.lastNext;
  SampleBits front = q.outputValue;
  for (std::int32_t i = 0; i < count; ++i) {
    const SampleBits n = loadSample(next, i);
    if (isPositive(n) && isZero(lastNext) && slots != nullptr) {
      slots[writePos] = loadSample(input, i);
      writePos = writePos + 1 == length ? 0 : writePos + 1;
      front = slots[readPos];
      readPos = readPos + 1 == length ? 0 : readPos + 1;
    }
    storeSample(output, i, front);
    lastNext = n;
  }
  q.writePos = writePos;
  q.readPos = readPos;
  q.lastNext = lastNext;
  q.outputValue = front;
}

void SEM_CALL QueueModule::processThenSleep(void* instance, std::int32_t offset,
                                            std::int32_t count) {
  processPlain(instance, offset, count);
  auto& q = *static_cast<QueueModule*>(instance);
  // Widened so that no count the host sends can overflow the countdown.
  const std::int64_t left = std::int64_t{q.sleepCountdown} - count;
  q.sleepCountdown = static_cast<std::int32_t>(std::max<std::int64_t>(left, INT32_MIN));
  if (q.sleepCountdown <= 0) q.callHost(HostRequest::Suspend);
}

}  // namespace vornel

#include <algorithm>
#include <cstdint>

#include "queue_module/engine/engine_path.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/scalar_rule.h"
#include "queue_module/queue_module.h"

namespace vornel {
namespace {

using engine::Ring;

// The groups on the selected path, then the samples after them; answers the block's last "Next"
// sample. The groups write "Output" ahead of reading "Input" and "Next", so the three must not
// share memory.
SampleBits runBlock(const float* next, const float* input, float* output, std::int32_t count,
                    SampleBits lastNext, Ring& ring) {
  const std::int32_t tail = engine::runGroups(next, input, output, count, lastNext, ring);
  return engine::runSamples(next, input, output, tail, count,
                            tail == 0 ? lastNext : loadSample(next, tail - 1), ring);
}

// Whether `count` samples from `a` and `count` from `b` share memory: they do when the addresses
// lie less than count samples apart. Compared as address values, since the host's buffers are
// unrelated objects; the division keeps count * sizeof(float) from overflowing.
bool overlaps(const float* a, const float* b, std::int32_t count) {
  const auto x = reinterpret_cast<std::uintptr_t>(a);
  const auto y = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t distance = x < y ? y - x : x - y;
  return distance / sizeof(float) < static_cast<std::uintptr_t>(count);
}

// "Output" holds `front` while there are no slots to push into. Answers the last "Next" sample as
// the rule reads it: after the "Output" samples before it are written, which may reach it when
// the buffers share memory.
SampleBits holdWithoutSlots(const float* next, float* output, std::int32_t count,
                            SampleBits front) {
  for (std::int32_t i = 0; i < count - 1; ++i) storeSample(output, i, front);
  const SampleBits last = loadSample(next, count - 1);
  storeSample(output, count - 1, front);
  return last;
}

}  // namespace

void SEM_CALL QueueModule::processPlain(void* instance, std::int32_t offset, std::int32_t count) {
  auto& q = *static_cast<QueueModule*>(instance);
  if (q.inputBuffer == nullptr || q.nextBuffer == nullptr || q.outputBuffer == nullptr) return;
  if (count <= 0) return;
  const float* next = q.nextBuffer + offset;
  const float* input = q.inputBuffer + offset;
  float* output = q.outputBuffer + offset;
  if (q.slots == nullptr) {
    q.lastNext = holdWithoutSlots(next, output, count, q.outputValue);
    return;
  }
  // Checked once per block: only a block whose "Output" shares memory with "Input" or "Next" (a
  // feedback patch, or a host reusing a buffer) runs one sample at a time.
  const bool inOrder = overlaps(output, input, count) || overlaps(output, next, count);
  // The ring is stored one field at a time (the empty asm statements keep the compiler from
  // merging two stores into one): the engine loads its fields one at a time, and a field loaded
  // from part of a wider store may have to wait for that store to reach the cache.
  Ring ring;
  ring.first = q.slots;
  asm("" : "+m"(ring.first));
  ring.end = q.slots + q.length;
  asm("" : "+m"(ring.end));
  ring.write = q.slots + q.writePos;
  ring.front = q.outputValue;
  ring.lengthReciprocal = q.lengthReciprocal.of(q.length);
  q.lastNext = inOrder ? engine::runSamples(next, input, output, 0, count, q.lastNext, ring)
                       : runBlock(next, input, output, count, q.lastNext, ring);
  q.writePos = static_cast<std::int32_t>(ring.write - ring.first);
  q.readPos = q.writePos + 1 == q.length ? 0 : q.writePos + 1;
  q.outputValue = ring.front;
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

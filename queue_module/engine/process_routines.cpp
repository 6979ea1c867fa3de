#include <algorithm>
#include <cstdint>

#include "queue_module/engine/avx2_engine.h"
#include "queue_module/engine/avx512_engine.h"
#include "queue_module/engine/engine_path.h"
#include "queue_module/engine/group_loop.h"
#include "queue_module/engine/ring.h"
#include "queue_module/engine/sse2_lanes.h"
#include "queue_module/engine/ssse3_engine.h"
#include "queue_module/queue_module.h"

namespace vornel {
namespace {

bool isRisingEdge(SampleBits previous, SampleBits n) { return isPositive(n) && isZero(previous); }

// The rule one sample at a time, for the samples after the last group.
void runSamples(const float* next, const float* input, float* output, std::int32_t from,
                std::int32_t to, SampleBits previous, Ring& ring) {
  for (std::int32_t i = from; i < to; ++i) {
    const SampleBits n = loadSample(next, i);
    if (isRisingEdge(previous, n)) ring.push(loadSample(input, i));
    storeSample(output, i, ring.front);
    previous = n;
  }
}

// The groups, on the engine's path.
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  switch (enginePath) {
    case EnginePath::Avx512:
      return avx512_engine::runGroups(next, input, output, count, lastNext, ring);
    case EnginePath::Avx2:
      return avx2_engine::runGroups(next, input, output, count, lastNext, ring);
    case EnginePath::Ssse3:
      return ssse3_engine::runGroups(next, input, output, count, lastNext, ring);
    case EnginePath::Sse2: break;
  }
  return group_loop::runGroups<Sse2Lanes>(next, input, output, count, lastNext, ring);
}

// The groups, then the samples after them.
void runBlock(const float* next, const float* input, float* output, std::int32_t count,
              SampleBits lastNext, Ring& ring) {
  const std::int32_t tail = runGroups(next, input, output, count, lastNext, ring);
  runSamples(next, input, output, tail, count, tail == 0 ? lastNext : loadSample(next, tail - 1),
             ring);
}

void holdWithoutSlots(float* output, std::int32_t count, SampleBits front) {
  for (std::int32_t i = 0; i < count; ++i) storeSample(output, i, front);
}

}  // namespace

void SEM_CALL QueueModule::processPlain(void* instance, std::int32_t offset, std::int32_t count) {
  auto& q = *static_cast<QueueModule*>(instance);
  if (q.inputBuffer == nullptr || q.nextBuffer == nullptr || q.outputBuffer == nullptr) return;
  if (count <= 0) return;
  const float* next = q.nextBuffer + offset;
  float* output = q.outputBuffer + offset;
  if (q.slots == nullptr) {
    holdWithoutSlots(output, count, q.outputValue);
  } else {
    Ring ring{q.slots, q.slots + q.length, q.slots + q.writePos, q.outputValue};
    runBlock(next, q.inputBuffer + offset, output, count, q.lastNext, ring);
    q.writePos = static_cast<std::int32_t>(ring.write - ring.first);
    q.readPos = q.writePos + 1 == q.length ? 0 : q.writePos + 1;
    q.outputValue = ring.front;
  }
  q.lastNext = loadSample(next, count - 1);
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

#include <algorithm>
#include <bit>

#include "queue_module/edge_scan.h"
#include "queue_module/queue_module.h"

namespace vornel {
namespace {

using edge_scan::kGroup;

// The queue during one block. It relies on the queue invariants: `write` is the slot the next push
// writes, and the slot after it in ring order is the read position, so a push's new front is the
// slot that `write` moves on to.
struct Ring {
  SampleBits* first;
  SampleBits* end;
  SampleBits* write;
  SampleBits front;

  void push(SampleBits input) {
    *write = input;
    if (++write == end) write = first;
    front = *write;
  }
};

bool isRisingEdge(SampleBits previous, SampleBits n) { return isPositive(n) && isZero(previous); }

__m128i splat(SampleBits bits) { return _mm_set1_epi32(static_cast<int>(bits)); }

void store4(float* p, __m128i bits) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bits); }

// Writes `held` to output[from, to) four samples at a time, so it may also write up to three
// samples past `to`; the caller writes those again afterwards.
void fillOverrunning(float* output, std::int32_t from, std::int32_t to, __m128i held) {
  for (; from < to; from += 4) store4(output + from, held);
}

// One group of kGroup samples at next[0 ..]: pushes at its rising edges and writes "Output".
// next[-1] is the sample before the group; output may be written up to three samples past the
// group, which the next group or the tail writes again.
void runGroup(const float* next, const float* input, float* output, Ring& ring) {
  const bool previousIsZero = isZero(loadSample(next, -1));
  std::uint32_t edges =
      edge_scan::surelyNoRisingEdge(next, previousIsZero) ? 0 : edge_scan::risingEdges(next);
  std::int32_t from = 0;
  while (edges != 0) {
    const auto edge = std::countr_zero(edges);
    fillOverrunning(output, from, edge, splat(ring.front));
    ring.push(loadSample(input, edge));
    store4(output + edge, splat(ring.front));
    from = edge + 4;
    edges &= edges - 1;
  }
  fillOverrunning(output, from, kGroup, splat(ring.front));
}

// The rule one sample at a time, for the samples before the first group and after the last.
void runSamples(const float* next, const float* input, float* output, std::int32_t from,
                std::int32_t to, SampleBits previous, Ring& ring) {
  for (std::int32_t i = from; i < to; ++i) {
    const SampleBits n = loadSample(next, i);
    if (isRisingEdge(previous, n)) ring.push(loadSample(input, i));
    storeSample(output, i, ring.front);
    previous = n;
  }
}

// The first sample follows lastNext; every later one has its predecessor inside the block, which
// lets the groups read next[-1]. Groups stop three samples before the end so that their overrun
// stays inside the block.
void runBlock(const float* next, const float* input, float* output, std::int32_t count,
              SampleBits lastNext, Ring& ring) {
  runSamples(next, input, output, 0, 1, lastNext, ring);
  std::int32_t i = 1;
  for (; count - i >= kGroup + 3; i += kGroup) runGroup(next + i, input + i, output + i, ring);
  runSamples(next, input, output, i, count, loadSample(next, i - 1), ring);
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

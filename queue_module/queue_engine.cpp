#include <algorithm>
#include <bit>

#include "queue_module/dense_chunk.h"
#include "queue_module/edge_scan.h"
#include "queue_module/queue_module.h"
#include "queue_module/ring.h"

namespace vornel {
namespace {

using edge_scan::kGroup;

bool isRisingEdge(SampleBits previous, SampleBits n) { return isPositive(n) && isZero(previous); }

__m128i splat(SampleBits bits) { return _mm_set1_epi32(static_cast<int>(bits)); }

void store4(float* p, __m128i bits) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bits); }

// Writes `held` to output[from, to) four samples at a time, so it may also write up to three
// samples past `to`; the caller writes those again afterwards.
void fillOverrunning(float* output, std::int32_t from, std::int32_t to, __m128i held) {
  for (; from < to; from += 4) store4(output + from, held);
}

void fillGroup(float* output, __m128i held) {
  for (std::int32_t k = 0; k < kGroup; k += 4) store4(output + k, held);
}

// One group of kGroup samples at next[0 ..] with rising-edge candidates: pushes at those that
// are positive and writes the group's "Output", possibly also up to three samples past the
// group, which the next group or the tail writes again. Out of line, and with the ring in
// registers only while it runs: groups with candidates are the exception, and the loop over the
// quiet ones keeps its registers to itself.
[[gnu::noinline]] void runEdgeGroup(const float* next, const float* input, float* output,
                                    std::uint32_t candidates, Ring& block) {
  Ring ring = block;
  std::int32_t from = 0;
  for (; candidates != 0; candidates &= candidates - 1) {
    const auto edge = std::countr_zero(candidates);
    if (!isPositive(loadSample(next, edge))) continue;
    fillOverrunning(output, from, edge, splat(ring.front));
    ring.push(loadSample(input, edge));
    store4(output + edge, splat(ring.front));
    from = edge + 4;
  }
  fillOverrunning(output, from, kGroup, splat(ring.front));
  block = ring;
}

// A group of kGroup samples with exactly one rising-edge candidate, at `edge`: the common case
// of a clock slower than a group. Writes the group's "Output" like runEdgeGroup (with the same
// overrun) and answers the front after the group.
__m128i runOneCandidate(const float* next, const float* input, float* output, std::int32_t edge,
                        __m128i held, Ring& ring) {
  if (!isPositive(loadSample(next, edge))) {
    fillGroup(output, held);
    return held;
  }
  fillOverrunning(output, 0, edge, held);
  ring.push(loadSample(input, edge));
  const __m128i front = splat(ring.front);
  fillOverrunning(output, edge, kGroup, front);
  return front;
}

// Groups with at least four candidates start a dense chunk, when the CPU can run them.
bool hasAtLeastFour(std::uint32_t bits) {
  for (std::int32_t k = 0; k < 3; ++k) bits &= bits - 1;
  return bits != 0;
}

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

// A group with candidates overruns by up to three samples, so the last one runs with the tail
// unless three more samples follow it in the block. A group with many candidates may start a dense
// chunk of groups, which then ends that many samples later.
void runBlock(const float* next, const float* input, float* output, std::int32_t count,
              SampleBits lastNext, Ring& ring) {
  bool previousIsZero = isZero(lastNext);
  __m128i held = splat(ring.front);
  std::int32_t i = 0;
  while (count - i >= kGroup) {
    const std::uint32_t zeros = edge_scan::zeroSamples(next + i);
    const std::uint32_t candidates = edge_scan::nonZeroAfterZero(zeros, previousIsZero);
    std::int32_t ran = kGroup;
    if (candidates == 0) {
      fillGroup(output + i, held);
    } else if (count - i < kGroup + 3) {
      break;
    } else if ((candidates & (candidates - 1)) == 0) {
      held = runOneCandidate(next + i, input + i, output + i, std::countr_zero(candidates), held,
                             ring);
    } else if (dense_chunk::denseChunksEnabled && hasAtLeastFour(candidates)) {
      ran = dense_chunk::runDenseChunk(next + i, input + i, output + i, count - i, previousIsZero,
                                       ring);
      held = splat(ring.front);
    } else {
      runEdgeGroup(next + i, input + i, output + i, candidates, ring);
      held = splat(ring.front);
    }
    i += ran;
    previousIsZero = isZero(loadSample(next, i - 1));
  }
  runSamples(next, input, output, i, count, i == 0 ? lastNext : loadSample(next, i - 1), ring);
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

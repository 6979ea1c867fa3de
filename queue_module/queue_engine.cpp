#include <cpuid.h>

#include <algorithm>
#include <bit>

#include "queue_module/edge_compaction.h"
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

// Groups with many rising edges go through the shuffles in chunks of up to this many groups,
// which hold at most kMostEdges rising edges (each follows a zero).
constexpr std::int32_t kChunkGroups = 8;
constexpr std::int32_t kMostEdges = kChunkGroups * kGroup / 2;

// Groups with at least four candidates start a chunk, when the CPU has the shuffles.
bool hasAtLeastFour(std::uint32_t bits) {
  for (std::int32_t k = 0; k < 3; ++k) bits &= bits - 1;
  return bits != 0;
}

bool cpuCanCompact() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSSE3) != 0 &&
         (ecx & bit_POPCNT) != 0;
}

// Copies `count` sample bits, with no access outside the two ranges. The empty asm statement
// holds each four in a register, so that the compiler cannot make the loop a call of memcpy.
void copyBits(SampleBits* to, const SampleBits* from, std::int32_t count) {
  std::int32_t k = 0;
  for (; count - k >= 4; k += 4) {
    __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    asm("" : "+x"(bits));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), bits);
  }
  if ((count - k) & 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + k),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + k)));
    k += 2;
  }
  if ((count - k) & 1) to[k] = from[k];
}

// `count` (at most the ring's length) slots in ring order from slot `start`, to or from a row.
void copyFromRing(SampleBits* row, const Ring& ring, std::int32_t start, std::int32_t count) {
  const auto beforeEnd =
      std::min<std::int32_t>(count, static_cast<std::int32_t>(ring.end - ring.first) - start);
  copyBits(row, ring.first + start, beforeEnd);
  copyBits(row + beforeEnd, ring.first, count - beforeEnd);
}

void copyToRing(Ring& ring, std::int32_t start, const SampleBits* row, std::int32_t count) {
  const auto beforeEnd =
      std::min<std::int32_t>(count, static_cast<std::int32_t>(ring.end - ring.first) - start);
  copyBits(ring.first + start, row, beforeEnd);
  copyBits(ring.first, row + beforeEnd, count - beforeEnd);
}

// (position + pushes) mod length, for 0 <= position < length and 0 <= pushes.
std::int32_t advance(std::int32_t position, std::int32_t pushes, std::int32_t length) {
  std::int32_t moved = position + pushes;
  if (moved >= length) moved -= length;
  if (moved >= length) moved %= length;
  return moved;
}

// `groups` (at most kChunkGroups) groups of kGroup samples through the shuffles, the first with
// the rising edges `firstEdges`; writes exactly their "Output".
//
// With m pushes in the chunk, push j (1 .. m) writes the input at the j-th edge, X[j], into slot
// (w + j - 1) mod L, where w is the write position before the chunk and L the length. The front
// after push k is slot (w + k) mod L as it is then: the old slot while k < L, X[k - L + 1] from
// then on. So the fronts form one row: the front before the chunk, min(m, L - 1) old slots in
// ring order from w + 1, then X[1 ..]; a sample carries the front after as many pushes as there
// are edges at or before it. Of the pushed values only the last min(m, L) remain in the ring.
// The row is written in one pass over the chunk and read in a second, so that its loads do not
// wait on stores still in flight.
[[gnu::target("ssse3,popcnt")]] void runCompactedChunk(const float* next, const float* input,
                                                       float* output, std::int32_t groups,
                                                       std::uint32_t firstEdges, Ring& ring) {
  std::uint32_t edges[kChunkGroups];
  edges[0] = firstEdges;
  bool previousIsZero = isZero(loadSample(next, kGroup - 1));
  for (std::int32_t g = 1; g < groups; ++g) {
    edges[g] = edge_scan::risingEdges(next + g * kGroup, previousIsZero);
  }
  std::int32_t pushes = 0;
  for (std::int32_t g = 0; g < groups; ++g) pushes += std::popcount(edges[g]);

  // Three defined values that the first loads of the spread reach before the front, the front
  // before the chunk, the old slots, then the pushed values (with three written past them).
  alignas(16) SampleBits row[4 + 2 * kMostEdges + 4];
  _mm_store_si128(reinterpret_cast<__m128i*>(row), _mm_setzero_si128());
  SampleBits* fronts = row + 3;
  const auto length = static_cast<std::int32_t>(ring.end - ring.first);
  const auto write = static_cast<std::int32_t>(ring.write - ring.first);
  const std::int32_t oldSlots = std::min(pushes, length - 1);
  fronts[0] = ring.front;
  copyFromRing(fronts + 1, ring, write + 1 == length ? 0 : write + 1, oldSlots);
  SampleBits* const pushed = fronts + 1 + oldSlots;
  SampleBits* packed = pushed;
  for (std::int32_t g = 0; g < groups; ++g) {
    packed = edge_compaction::compact(input + g * kGroup, edges[g], packed);
  }
  const SampleBits* front = fronts;
  for (std::int32_t g = 0; g < groups; ++g) {
    front = edge_compaction::spread(front, edges[g], output + g * kGroup);
  }

  const std::int32_t kept = std::min(pushes, length);
  const std::int32_t newWrite = advance(write, pushes, length);
  const std::int32_t firstKept = newWrite - kept < 0 ? newWrite - kept + length : newWrite - kept;
  copyToRing(ring, firstKept, pushed + pushes - kept, kept);
  ring.write = ring.first + newWrite;
  ring.front = fronts[pushes];
}

// What runSeveralCandidates ran: how many groups after the first, and whether the last sample
// of the last one is zero.
struct SeveralRun {
  std::int32_t moreGroups;
  bool lastIsZero;
};

// The samples from next[0] on (`left` of them, at least kGroup + 3) when the first group has
// several rising-edge candidates: with many, and a CPU that has the shuffles, a chunk of groups
// through them; else the one group on the SSE2 path.
[[gnu::noinline]] SeveralRun runSeveralCandidates(const float* next, const float* input,
                                                  float* output, std::int32_t left,
                                                  std::uint32_t candidates, Ring& ring) {
  std::int32_t groups = 1;
  if (edge_compaction::compactionEnabled && hasAtLeastFour(candidates)) {
    groups = std::min(left / kGroup, kChunkGroups);
    const std::uint32_t edges = candidates & ~edge_scan::nonPositiveSamples(next);
    runCompactedChunk(next, input, output, groups, edges, ring);
  } else {
    runEdgeGroup(next, input, output, candidates, ring);
  }
  return {groups - 1, isZero(loadSample(next, groups * kGroup - 1))};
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
// unless three more samples follow it in the block. A group with several candidates may start a
// chunk of groups through the shuffles, which then ends that many groups later.
void runBlock(const float* next, const float* input, float* output, std::int32_t count,
              SampleBits lastNext, Ring& ring) {
  bool previousIsZero = isZero(lastNext);
  __m128i held = splat(ring.front);
  std::int32_t i = 0;
  for (; count - i >= kGroup; i += kGroup) {
    const std::uint32_t zeros = edge_scan::zeroSamples(next + i);
    const std::uint32_t candidates = edge_scan::nonZeroAfterZero(zeros, previousIsZero);
    if (candidates == 0) {
      fillGroup(output + i, held);
    } else {
      if (count - i < kGroup + 3) break;
      if ((candidates & (candidates - 1)) == 0) {
        held = runOneCandidate(next + i, input + i, output + i, std::countr_zero(candidates), held,
                               ring);
      } else {
        const SeveralRun run =
            runSeveralCandidates(next + i, input + i, output + i, count - i, candidates, ring);
        held = splat(ring.front);
        i += run.moreGroups * kGroup;
        previousIsZero = run.lastIsZero;
        continue;
      }
    }
    previousIsZero = edge_scan::lastIsZero(zeros);
  }
  runSamples(next, input, output, i, count, i == 0 ? lastNext : loadSample(next, i - 1), ring);
}

void holdWithoutSlots(float* output, std::int32_t count, SampleBits front) {
  for (std::int32_t i = 0; i < count; ++i) storeSample(output, i, front);
}

}  // namespace

bool edge_compaction::compactionEnabled = cpuCanCompact();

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

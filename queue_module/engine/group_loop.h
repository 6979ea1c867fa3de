#pragma once

#ifndef VORNEL_TARGET_REGION
#error "group_loop.h belongs inside a target region (see target_begin.h)"
#endif

namespace vornel::engine::group_loop {

// The queue rule over a block, a group of kGroup samples at a time, with the vector operations of
// `Lanes` (sse2::Lanes, ssse3::Lanes, avx2::Lanes or avx512::Lanes). Every function is a template
// on Lanes, instantiated in the target's own region, so that each target has its own copies,
// compiled for its instruction sets only.
//
// A group's zeros are found in one pass; a group without rising-edge candidates (a sample that is
// not zero after one that is) just holds "Output". The candidates of the others are checked for
// being positive one by one, or, when there are many and Lanes has them, a dense chunk takes
// over. Samples are moved as bits only.
using edge_scan::kGroup;

// A copy of `ring` made one field at a time; the empty asm statements keep the compiler from
// merging two loads into one wider load. A template on Lanes, as all of this file, so that each
// target has a copy of its own.
template <typename Lanes>
Ring fieldByField(const Ring& ring) {
  Ring copy;
  copy.first = ring.first;
  asm("" : "+r"(copy.first));
  copy.end = ring.end;
  asm("" : "+r"(copy.end));
  copy.write = ring.write;
  asm("" : "+r"(copy.write));
  copy.front = ring.front;
  asm("" : "+r"(copy.front));
  copy.lengthReciprocal = ring.lengthReciprocal;
  return copy;
}

// The first sample of a group's last register. The fills below stay under it, and the last
// register is written once, whole, after them, so that no group writes past its own samples.
template <typename Lanes>
constexpr std::int32_t kLastRegister = kGroup - Lanes::kWidth;

// Writes `value` to output[from, to), for to <= kLastRegister, Lanes::kWidth samples at a time: it
// may also write up to kWidth - 1 samples past `to`, which the caller writes again afterwards, but
// none past the group.
template <typename Lanes>
void fillOverrunning(float* output, std::int32_t from, std::int32_t to,
                     typename Lanes::Vector value) {
  for (; from < to; from += Lanes::kWidth) Lanes::store(output + from, value);
}

template <typename Lanes>
void fillGroup(float* output, typename Lanes::Vector held) {
  for (std::int32_t k = 0; k < kGroup; k += Lanes::kWidth) Lanes::store(output + k, held);
}

// One group at next[0 ..] with rising-edge candidates: pushes at those that are positive and
// writes the group's "Output", exactly its kGroup samples; moves `block` on. The edges up to
// kLastRegister each store a register of the new front from the edge on; those after it, whose
// stores would leave the group, change lanes of the last register instead. Out of line: groups
// with several candidates are the exception, and the loop over the quiet ones keeps its
// registers to itself.
template <typename Lanes>
[[gnu::noinline]] void runEdgeGroup(const float* next, const float* input, float* output,
                                    std::uint32_t candidates, Ring& block) {
  constexpr std::int32_t kLast = kLastRegister<Lanes>;
  constexpr std::uint32_t kUpToLast = (std::uint32_t{2} << kLast) - 1;
  Ring ring = fieldByField<Lanes>(block);
  std::int32_t from = 0;
  for (std::uint32_t early = candidates & kUpToLast; early != 0; early &= early - 1) {
    const auto edge = std::countr_zero(early);
    if (!isPositive(loadSample(next, edge))) continue;
    fillOverrunning<Lanes>(output, from, edge, Lanes::splat(ring.front));
    ring.push(loadSample(input, edge));
    Lanes::store(output + edge, Lanes::splat(ring.front));
    from = edge + Lanes::kWidth;
  }
  typename Lanes::Vector last = Lanes::splat(ring.front);
  fillOverrunning<Lanes>(output, from, kLast, last);
  for (std::uint32_t late = candidates & ~kUpToLast; late != 0; late &= late - 1) {
    const auto edge = std::countr_zero(late);
    if (!isPositive(loadSample(next, edge))) continue;
    ring.push(loadSample(input, edge));
    last = Lanes::fromLane(last, Lanes::splat(ring.front), edge - kLast);
  }
  Lanes::store(output + kLast, last);
  block.write = ring.write;
  block.front = ring.front;
}

// A group with exactly one rising-edge candidate, at `edge`: the common case of a clock slower
// than a group. Writes the group's "Output" like runEdgeGroup, exactly its kGroup samples, and
// answers the front after the group. The write position is the caller's, apart from `ring`. An
// edge in the last register has that register written whole with the new front and the held
// samples before the edge written again over its first lanes: a blend by stores alone, with no
// vector constant for the loop to keep.
template <typename Lanes>
typename Lanes::Vector runOneCandidate(const float* next, const float* input, float* output,
                                       std::int32_t edge, typename Lanes::Vector held,
                                       SampleBits*& write, const Ring& ring) {
  constexpr std::int32_t kLast = kLastRegister<Lanes>;
  if (!isPositive(loadSample(next, edge))) {
    fillGroup<Lanes>(output, held);
    return held;
  }
  fillOverrunning<Lanes>(output, 0, std::min(edge, kLast), held);
  const typename Lanes::Vector front = Lanes::splat(ring.pushAt(write, loadSample(input, edge)));
  fillOverrunning<Lanes>(output, edge, kLast, front);
  Lanes::store(output + kLast, front);
  if (edge > kLast) Lanes::store(output + edge - Lanes::kWidth, held);
  return front;
}

// Runs the whole groups of the block's `count` samples, and answers where the samples that are
// left for one-at-a-time processing begin: those after the last whole group. A dense chunk runs
// several groups and ends where it says.
//
// The ring's write position and front, which the loop's pushes change, stay in registers while
// it runs: `write` and `held`. They go back to `ring` before the out-of-line runs of groups with
// several candidates, which take the ring itself, and at the end. The ring's other fields stay in
// memory, read where a push needs them: kept in registers, the 32-bit build would have to spill
// them on entry to the loop, at a cost for every block.
template <typename Lanes>
std::int32_t runGroups(const float* next, const float* input, float* output, std::int32_t count,
                       SampleBits lastNext, Ring& ring) {
  SampleBits* write = ring.write;
  std::uint32_t zeroBefore = isZero(lastNext) ? 1 : 0;
  typename Lanes::Vector held = Lanes::splat(ring.front);
  const std::int32_t lastGroup = count - kGroup;  // the last group that fits
  std::int32_t i = 0;
  while (i <= lastGroup) {
    std::uint32_t zeros = Lanes::zeroSamples(next + i);
    std::uint32_t candidates = edge_scan::nonZeroAfterZero(zeros, zeroBefore);
    // The quiet groups, in a loop of their own on pointers alone, which needs few registers.
    if (candidates == 0) {
      const float* quiet = next + i;
      float* quietOutput = output + i;
      const float* const lastQuiet = next + lastGroup;
      do {
        fillGroup<Lanes>(quietOutput, held);
        quiet += kGroup;
        quietOutput += kGroup;
        zeroBefore = edge_scan::lastZero(zeros);
        if (quiet > lastQuiet) break;
        zeros = Lanes::zeroSamples(quiet);
        candidates = edge_scan::nonZeroAfterZero(zeros, zeroBefore);
      } while (candidates == 0);
      i = static_cast<std::int32_t>(quiet - next);
    }
    if (candidates == 0) break;
    if ((candidates & (candidates - 1)) == 0) {
      held = runOneCandidate<Lanes>(next + i, input + i, output + i, std::countr_zero(candidates),
                                    held, write, ring);
    } else {
      ring.write = write;
      ring.front = Lanes::firstLane(held);
      std::int32_t chunk = 0;  // the samples a dense chunk ran
      if constexpr (!std::is_void_v<typename Lanes::DenseBlocks>) {
        if (dense_chunk::startsDenseChunk(candidates)) {
          chunk = dense_chunk::runChunk<typename Lanes::DenseBlocks>(
              next + i, input + i, output + i, count - i, zeroBefore != 0, ring);
        }
      }
      if (chunk == 0) runEdgeGroup<Lanes>(next + i, input + i, output + i, candidates, ring);
      write = ring.write;
      held = Lanes::splat(ring.front);
      if (chunk != 0) {
        i += chunk;
        zeroBefore = isZero(loadSample(next, i - 1)) ? 1 : 0;
        continue;
      }
    }
    i += kGroup;
    zeroBefore = edge_scan::lastZero(zeros);
  }
  ring.write = write;
  ring.front = Lanes::firstLane(held);
  return i;
}

}  // namespace vornel::engine::group_loop

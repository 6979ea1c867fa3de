// The queue engine, driven through the process routines on a QueueModule made in the test, on
// each path (tested_paths.h).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "tests/queue_module/engine/fp_mode.h"
#include "tests/queue_module/engine/tested_paths.h"

namespace vornel {
namespace {

constexpr SampleBits kPlusZero = 0x00000000;
constexpr SampleBits kMinusZero = 0x80000000;
constexpr SampleBits kOne = 0x3F800000;
constexpr SampleBits kHalf = 0x3F000000;
constexpr SampleBits kMinusOne = 0xBF800000;
constexpr SampleBits kPlusInf = 0x7F800000;
constexpr SampleBits kMinusInf = 0xFF800000;
constexpr SampleBits kQuietNaN = 0x7FC00000;
constexpr SampleBits kSignallingNaN = 0x7F800001;
constexpr SampleBits kSmallestSubnormal = 0x00000001;
constexpr SampleBits kNegativeSubnormal = 0x80000001;

// A queue of the given length just after a length change: all slots 0.0, writePos at the last
// slot, readPos 0.
class Queue {
 public:
  explicit Queue(std::int32_t length, std::size_t capacity = 64)
      : queue(nullptr, 0), input(capacity), next(capacity), output(capacity) {
    probe.setBuffers(reinterpret_cast<float*>(input.data()), reinterpret_cast<float*>(next.data()),
                     reinterpret_cast<float*>(output.data()));
    probe.setLength(length);
    probe.resize();
    probe.setWritePos(length - 1);
  }

  // Runs one block; `nexts` and `inputs` go to the buffers from `offset` on.
  std::vector<SampleBits> run(const std::vector<SampleBits>& nexts,
                              const std::vector<SampleBits>& inputs, std::int32_t offset = 0) {
    for (std::size_t i = 0; i < nexts.size(); ++i) {
      next[offset + i] = nexts[i];
      input[offset + i] = i < inputs.size() ? inputs[i] : 0;
    }
    QueueModule::processPlain(&queue, offset, static_cast<std::int32_t>(nexts.size()));
    return {output.begin() + offset, output.begin() + offset + nexts.size()};
  }

  QueueModule queue;
  QueueModuleProbe probe{queue};
  std::vector<SampleBits> input, next, output;
};

SampleBits bits(float f) { return std::bit_cast<SampleBits>(f); }

struct EdgeCase {
  const char* why;
  std::vector<SampleBits> next;
  int expectedPushes;
};

// Length 1 makes every push visible at once: Output carries the input of the latest push, and
// the inputs count up from 1, so the last Output sample tells how many pushes happened.
int countPushes(Queue& engine, const std::vector<SampleBits>& nexts) {
  std::vector<SampleBits> inputs;
  for (std::size_t i = 0; i < nexts.size(); ++i) inputs.push_back(bits(float(i + 1)));
  const auto out = engine.run(nexts, inputs);
  int pushes = 0;
  SampleBits last = 0;
  for (SampleBits o : out) {
    if (o != last) ++pushes;
    last = o;
  }
  return pushes;
}

const std::vector<EdgeCase> kEdgeCases = {
    {"rise, hold, fall, rise", {kPlusZero, kHalf, kHalf, kPlusZero, kHalf}, 2},
    {"previous value must be exactly zero", {kMinusOne, kHalf}, 0},
    {"NaN neither pushes nor counts as zero", {kPlusZero, kQuietNaN, kOne}, 0},
    {"NaN then zero then rise", {kPlusZero, kQuietNaN, kPlusZero, kOne}, 1},
    {"-0.0 counts as zero before a rise", {kMinusZero, kOne}, 1},
    {"-0.0 is not positive", {kPlusZero, kMinusZero, kPlusZero}, 0},
    {"+inf is positive", {kPlusZero, kPlusInf}, 1},
    {"-inf is not positive", {kPlusZero, kMinusInf}, 0},
    {"a positive subnormal pushes", {kPlusZero, kSmallestSubnormal}, 1},
    {"a subnormal previous value blocks", {kPlusZero, kSmallestSubnormal, kOne}, 1},
    {"a negative subnormal previous value blocks", {kNegativeSubnormal, kOne}, 0},
    {"a signalling NaN never pushes", {kPlusZero, kSignallingNaN, kOne}, 0},
    {"the first sample rises from the initial 0.0", {kOne, kOne, kOne}, 1},
};

// A case's pattern repeated, each copy after a zero, over more samples than the widest path's
// groups and dense chunks take at once (a chunk starts at four candidates in a group), so that
// every path's vector code decides the edges, not only the samples left after the groups.
EdgeCase repeatedOverGroups(const EdgeCase& c) {
  EdgeCase repeated{c.why, {}, 0};
  while (repeated.next.size() < 200) {
    repeated.next.insert(repeated.next.end(), c.next.begin(), c.next.end());
    repeated.next.push_back(kPlusZero);
    repeated.expectedPushes += c.expectedPushes;
  }
  return repeated;
}

using Engine = OnEachPath;

// The host's thread may run with flush-to-zero and denormals-are-zero; edges must not change.
TEST_P(Engine, RisingEdgesFollowTheExactRuleInEveryFloatingPointMode) {
  for (const bool flushDenormals : {false, true}) {
    FlushDenormalsScope mode(flushDenormals);
    for (const auto& c : kEdgeCases) {
      Queue alone(1);
      EXPECT_EQ(countPushes(alone, c.next), c.expectedPushes)
          << c.why << (flushDenormals ? ", flushing denormals" : "");
      const EdgeCase repeated = repeatedOverGroups(c);
      Queue over(1, repeated.next.size());
      EXPECT_EQ(countPushes(over, repeated.next), repeated.expectedPushes)
          << c.why << ", repeated" << (flushDenormals ? ", flushing denormals" : "");
    }
  }
}

TEST_P(Engine, InputReachesOutputBitForBit) {
  const std::vector<SampleBits> patterns = {kSignallingNaN, 0xFFBFFFFF,         kQuietNaN,
                                            kMinusZero,     kSmallestSubnormal, 0x807FFFFF,
                                            kMinusInf,      0x7F7FFFFF,         0xDEADBEEF};
  for (bool ftz : {false, true}) {
    FlushDenormalsScope mode(ftz);
    for (SampleBits pattern : patterns) {
      Queue engine(1);
      const auto out = engine.run({kOne, kPlusZero}, {pattern, kOne});
      EXPECT_EQ(out[0], pattern) << std::hex << pattern;
      EXPECT_EQ(out[1], pattern) << "Output holds the pushed value";
    }
  }
}

struct SequenceCase {
  std::int32_t length;
  std::vector<float> pushed;
  std::vector<float> expectedOutput;
};

TEST_P(Engine, OutputDelaysByLengthMinusOnePushes) {
  const std::vector<SequenceCase> cases = {
      {1, {1, 2, 3}, {1, 2, 3}},
      {2, {1, 2, 3}, {0, 1, 2}},
      {3, {1, 2, 3, 4}, {0, 0, 1, 2}},
      {4, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 1, 2, 3}},
  };
  for (const auto& c : cases) {
    Queue engine(c.length);
    std::vector<SampleBits> nexts, inputs;
    for (float v : c.pushed) {
      nexts.insert(nexts.end(), {kOne, kPlusZero});
      inputs.insert(inputs.end(), {bits(v), bits(-99.0f)});
    }
    const auto out = engine.run(nexts, inputs);
    for (std::size_t k = 0; k < c.pushed.size(); ++k) {
      EXPECT_EQ(out[2 * k], bits(c.expectedOutput[k])) << "length " << c.length << " push " << k;
      EXPECT_EQ(out[2 * k + 1], out[2 * k]) << "Output holds between edges";
    }
  }
}

TEST_P(Engine, AnEdgeSplitAcrossBlocksPushesOnce) {
  Queue engine(1);
  engine.run({kPlusZero, kPlusZero}, {});
  auto out = engine.run({kOne, kOne}, {bits(5.0f), bits(6.0f)}, 2);
  EXPECT_EQ(out[0], bits(5.0f));
  // The block ended high: the next block's positive first sample is no edge.
  out = engine.run({kOne, kPlusZero, kOne}, {bits(7.0f), bits(8.0f), bits(9.0f)}, 4);
  EXPECT_EQ(out, (std::vector<SampleBits>{bits(5.0f), bits(5.0f), bits(9.0f)}));
}

TEST_P(Engine, ABlockOfNoSamplesChangesNothing) {
  Queue engine(2);
  engine.output.assign(engine.output.size(), 0xAAAAAAAA);
  engine.next[0] = kOne;
  QueueModule::processPlain(&engine.queue, 0, 0);
  EXPECT_EQ(engine.output[0], 0xAAAAAAAAu);
  EXPECT_EQ(engine.probe.lastNext(), kPlusZero);
  EXPECT_EQ(engine.probe.writePos(), 1);
}

TEST_P(Engine, WritesOnlyInsideTheBlock) {
  Queue engine(2);
  engine.output.assign(engine.output.size(), 0xAAAAAAAA);
  engine.run({kOne, kPlusZero, kOne}, {bits(1.0f), 0, bits(2.0f)}, 5);
  EXPECT_EQ(engine.output[4], 0xAAAAAAAAu);
  EXPECT_EQ(engine.output[8], 0xAAAAAAAAu);
}

TEST_P(Engine, APushBeforeTheSlotsExistIsDropped) {
  QueueModule queue(nullptr, 0);
  QueueModuleProbe probe(queue);
  std::vector<float> input{7.0f}, next{1.0f}, output{-1.0f};
  probe.setBuffers(input.data(), next.data(), output.data());
  probe.setOutputValue(bits(3.0f));
  QueueModule::processPlain(&queue, 0, 1);
  EXPECT_EQ(bits(output[0]), bits(3.0f));
  EXPECT_EQ(probe.slots(), nullptr);
}

// A host may give "Output" the buffer of "Next": the last "Next" sample kept for the next block is
// the one read, before "Output" overwrote it, so an edge at the next block's start still pushes.
TEST_P(Engine, WithOutputOnNextAnEdgeAtTheNextBlocksStartPushes) {
  Queue engine(1);
  engine.probe.setBuffers(engine.probe.inputBuffer(), engine.probe.nextBuffer(),
                          engine.probe.nextBuffer());
  const auto sharedBuffer = [&engine] {
    return std::vector<SampleBits>{engine.next[0], engine.next[1]};
  };
  engine.run({kOne, kPlusZero}, {bits(5.0f), bits(6.0f)});
  EXPECT_EQ(sharedBuffer(), (std::vector<SampleBits>{bits(5.0f), bits(5.0f)}));
  EXPECT_EQ(engine.probe.lastNext(), kPlusZero);
  engine.run({kOne, kPlusZero}, {bits(7.0f), bits(8.0f)});
  EXPECT_EQ(sharedBuffer(), (std::vector<SampleBits>{bits(7.0f), bits(7.0f)}));
}

// Without slots "Output" holds its value; the last "Next" sample is still the one the rule reads,
// after the "Output" samples before it, also where "Output" lies on "Next".
TEST_P(Engine, WithoutSlotsTheLastNextIsTheSampleAsRead) {
  struct Case {
    const char* why;
    std::int32_t outputAfterNext;  // "Output" starts this many samples after "Next"; -1: apart
    SampleBits expectedLastNext;
  };
  const Case cases[] = {
      {"separate buffers", -1, kPlusZero},
      {"Output is Next: read before its own sample is written", 0, kPlusZero},
      {"Output one after Next: the previous sample's Output", 1, bits(3.0f)},
  };
  for (const Case& c : cases) {
    QueueModule queue(nullptr, 0);
    QueueModuleProbe probe(queue);
    std::vector<float> input(4, 7.0f), next{1.0f, 0.0f, 0.0f, 0.0f}, output(4, -1.0f);
    float* outputAt = c.outputAfterNext < 0 ? output.data() : next.data() + c.outputAfterNext;
    probe.setBuffers(input.data(), next.data(), outputAt);
    probe.setOutputValue(bits(3.0f));
    QueueModule::processPlain(&queue, 0, 2);
    EXPECT_EQ(probe.lastNext(), c.expectedLastNext) << c.why;
    EXPECT_EQ(bits(outputAt[1]), bits(3.0f)) << c.why;
  }
}

INSTANTIATE_TEST_SUITE_P(, Engine, testing::ValuesIn(testedPaths()), testedPathName);

// The widest path this CPU and its operating system offer, as the compiler's own CPU check reads
// them (it asks the operating system, too, which register state it saves).
engine::Path widestPathTheCompilerSees() {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("popcnt")) return engine::Path::Sse2;
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) {
    return engine::Path::Avx512;
  }
  if (__builtin_cpu_supports("avx2")) return engine::Path::Avx2;
  return __builtin_cpu_supports("ssse3") ? engine::Path::Ssse3 : engine::Path::Sse2;
}

// Unless a test or benchmark selects another, the engine runs the widest path the CPU offers, and
// can run every narrower one.
TEST(EnginePath, RunsTheWidestPathTheCpuOffers) {
  const engine::Path widest = widestPathTheCpuMustRun().value_or(widestPathTheCompilerSees());
  EXPECT_EQ(engine::selectedPath(), widest);
  for (const TestedPath& p : testedPaths()) {
    EXPECT_EQ(engine::cpuRuns(p.path), p.path <= widest) << p.name;
  }
}

}  // namespace
}  // namespace vornel

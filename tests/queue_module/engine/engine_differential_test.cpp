// The engine against a one-sample-at-a-time rendition of the queue rule, over random blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "queue_module/engine/engine_path.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "tests/queue_module/engine/fp_mode.h"
#include "tests/queue_module/engine/tested_paths.h"

namespace vornel {
namespace {

constexpr std::uint32_t kSeed = 20240611;
constexpr int kTrials = 3000;
constexpr std::int32_t kBufferSize = 1400;

// The rule, written from its statement on bit patterns: "positive" is sign clear, not zero and
// not NaN; "zero" is +0.0 or -0.0.
bool rulePositive(SampleBits n) {
  const SampleBits magnitude = n & 0x7FFFFFFFu;
  return (n >> 31) == 0 && magnitude != 0 && magnitude <= 0x7F800000u;
}
bool ruleZero(SampleBits n) { return (n & 0x7FFFFFFFu) == 0; }

// The rule over `count` samples from the three places given: each sample's reads and its write go
// through those addresses in the rule's order, so where the places share memory a write of
// "Output" is seen by every later read of the same sample.
struct RuleQueue {
  std::vector<SampleBits> slots;
  std::int32_t writePos;
  std::int32_t readPos;
  SampleBits lastNext;
  SampleBits outputValue;

  void run(const SampleBits* next, const SampleBits* input, SampleBits* output,
           std::int32_t count) {
    const auto length = static_cast<std::int32_t>(slots.size());
    for (std::int32_t i = 0; i < count; ++i) {
      const SampleBits n = next[i];
      if (rulePositive(n) && ruleZero(lastNext)) {
        slots[writePos] = input[i];
        writePos = (writePos + 1) % length;
        outputValue = slots[readPos];
        readPos = (readPos + 1) % length;
      }
      output[i] = outputValue;
      lastNext = n;
    }
  }
};

// Bit patterns that sit on the borders of "zero" and "positive", or that a floating-point unit
// could alter: signed zeros, subnormals (with and without a zero high half), infinities, NaNs.
const std::vector<SampleBits> kSpecial = {
    0x00000000, 0x80000000, 0x00000001, 0x80000001, 0x0000FFFF, 0x00010000, 0x007FFFFF,
    0x807FFFFF, 0x00800000, 0x3F800000, 0x3F000000, 0xBF800000, 0x7F7FFFFF, 0x7F800000,
    0xFF800000, 0x7F800001, 0x7FC00000, 0xFFC00000, 0x7FFFFFFF, 0xFFFFFFFF, 0x40000000,
};

class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::int32_t uniform(std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
  }
  SampleBits anyBits() { return static_cast<SampleBits>(random_()); }
  SampleBits special() {
    return kSpecial[uniform(0, static_cast<std::int32_t>(kSpecial.size()) - 1)];
  }
  SampleBits zero() { return uniform(0, 3) == 0 ? 0x80000000u : 0u; }
  SampleBits positive() {
    return uniform(0, 3) == 0 ? 0x00000001u + static_cast<SampleBits>(uniform(0, 0x7F7FFFFF))
                              : 0x3F800000u;
  }
  SampleBits nextSample() {
    switch (uniform(0, 3)) {
      case 0: return special();
      case 1: return zero();
      case 2: return positive();
      default: return anyBits();
    }
  }
  std::int32_t queueLength() {
    switch (uniform(0, 3)) {
      case 0: return uniform(1, 2);
      case 1: return uniform(3, 20);
      case 2: return uniform(21, 300);
      default: return uniform(301, 5000);
    }
  }
  std::int32_t blockCount(std::int32_t room) {
    switch (uniform(0, 3)) {
      case 0: return std::min(room, uniform(0, 4));
      case 1: return std::min(room, uniform(16, 40));
      case 2: return uniform(0, room);
      default: return std::min(room, 1024);
    }
  }

  // "Next" for one buffer: runs of one kind, so that the groups see long quiet stretches, sparse
  // and dense edges, and patterns that end a block on a zero or a positive value.
  void fillNext(std::vector<SampleBits>& next) {
    std::size_t i = 0;
    while (i < next.size()) {
      const auto run = static_cast<std::size_t>(uniform(1, uniform(0, 1) == 0 ? 3 : 80));
      const int kind = uniform(0, 5);
      for (std::size_t k = 0; k < run && i < next.size(); ++k, ++i) {
        switch (kind) {
          case 0: next[i] = zero(); break;
          case 1: next[i] = positive(); break;
          case 2: next[i] = (k % 2 == 0) ? zero() : positive(); break;
          case 3: next[i] = special(); break;
          case 4: next[i] = nextSample(); break;
          default: next[i] = uniform(0, 15) == 0 ? positive() : zero(); break;
        }
      }
    }
  }

 private:
  std::mt19937 random_;
};

// The engine runs on the widest of its paths that the CPU has; every comparison here runs once on
// each path.
using EngineDifferential = OnEachPath;

// A QueueModule in a valid random state and the rule's queue in the same state.
struct Pair {
  Pair(Generator& g, std::int32_t length) : queue(nullptr, 0) {
    probe.setLength(length);
    probe.resize();
    rule.slots.resize(length);
    for (std::int32_t k = 0; k < length; ++k) probe.slots()[k] = rule.slots[k] = g.nextSample();
    setWritePos(g.uniform(0, length - 1));
    setLastNext(g.nextSample());
    setOutputValue(g.anyBits());
  }

  // Each sets both queues alike.
  void setWritePos(std::int32_t writePos) {
    probe.setWritePos(writePos);
    rule.writePos = writePos;
    rule.readPos = probe.readPos();
  }
  void setLastNext(SampleBits bits) {
    probe.setLastNext(bits);
    rule.lastNext = bits;
  }
  void setOutputValue(SampleBits bits) {
    probe.setOutputValue(bits);
    rule.outputValue = bits;
  }

  void expectSameState() const {
    EXPECT_EQ(probe.writePos(), rule.writePos);
    EXPECT_EQ(probe.readPos(), rule.readPos);
    EXPECT_EQ(probe.lastNext(), rule.lastNext);
    EXPECT_EQ(probe.outputValue(), rule.outputValue);
    const std::vector<SampleBits> slots(probe.slots(), probe.slots() + probe.length());
    EXPECT_EQ(slots, rule.slots);
  }

  QueueModule queue;
  QueueModuleProbe probe{queue};
  RuleQueue rule;
};

float* asFloats(std::vector<SampleBits>& v) { return reinterpret_cast<float*>(v.data()); }

// Index of the first sample that differs, or -1.
std::int32_t firstDifference(const std::vector<SampleBits>& a, const std::vector<SampleBits>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<std::int32_t>(i);
  return -1;
}

// Runs one block through the engine and the rule and compares the whole buffer (the block and
// the samples around it) and the queue state.
void runBlockOnBoth(Pair& pair, std::vector<SampleBits>& next, std::vector<SampleBits>& input,
                    std::vector<SampleBits>& output, std::int32_t offset, std::int32_t count) {
  std::vector<SampleBits> expected = output;
  pair.probe.setBuffers(asFloats(input), asFloats(next), asFloats(output));
  QueueModule::processPlain(&pair.queue, offset, count);
  pair.rule.run(next.data() + offset, input.data() + offset, expected.data() + offset, count);

  const std::int32_t differs = firstDifference(output, expected);
  ASSERT_EQ(differs, -1) << std::hex << "output 0x" << output[differs] << ", rule 0x"
                         << expected[differs];
  pair.expectSameState();
}

void runTrial(Generator& g, bool flushDenormals) {
  FlushDenormalsScope mode(flushDenormals);
  Pair pair(g, g.queueLength());
  std::vector<SampleBits> next(kBufferSize), input(kBufferSize), output(kBufferSize);
  const int blocks = g.uniform(1, 6);
  for (int block = 0; block < blocks; ++block) {
    g.fillNext(next);
    for (auto& s : input) s = g.anyBits();
    for (auto& s : output) s = g.anyBits();
    const std::int32_t offset = g.uniform(0, 40);
    const std::int32_t count = g.blockCount(kBufferSize - offset - 40);
    SCOPED_TRACE(testing::Message() << "block " << block << " offset " << offset << " count "
                                    << count << " length " << pair.probe.length());
    runBlockOnBoth(pair, next, input, output, offset, count);
    if (testing::Test::HasFailure()) return;
  }
}

TEST_P(EngineDifferential, MatchesTheRuleBitForBitOnRandomBlocks) {
  Generator g(kSeed);
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " trial " << trial);
    runTrial(g, trial % 2 == 1);
    if (HasFailure()) return;
  }
}

// The engine works on groups of samples whose writes may reach a few samples past an edge; the
// last edges of a block, with the block ending just after them, are where such writes could
// leave the block. One or two edges (at `last` and two samples before), for every position in
// the last few samples of blocks around multiples of the group sizes.
TEST_P(EngineDifferential, EdgesAtTheEndOfABlockMatchTheRule) {
  Generator g(kSeed + 1);
  constexpr std::int32_t kOffset = 5;
  for (const std::int32_t count : {1,  3,  15, 16, 19, 31, 32, 33, 34, 35, 36, 39,
                                   40, 46, 47, 48, 63, 64, 66, 67, 71, 79, 80, 99}) {
    for (std::int32_t last = std::max(0, count - 16); last < count; ++last) {
      for (const bool twoEdges : {false, true}) {
        for (const std::int32_t length : {1, 2, 5}) {
          SCOPED_TRACE(testing::Message()
                       << "count " << count << " last edge " << last
                       << (twoEdges ? " and the one before" : "") << " length " << length);
          Pair pair(g, length);
          pair.setLastNext(0);
          std::vector<SampleBits> next(kOffset + count + 16, 0), input(next.size()),
              output(next.size());
          for (auto& s : input) s = g.anyBits();
          for (auto& s : output) s = g.anyBits();
          next[kOffset + last] = 0x3F800000u;
          if (twoEdges && last >= 2) next[kOffset + last - 2] = 0x3F800000u;
          runBlockOnBoth(pair, next, input, output, kOffset, count);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// Blocks where about every other sample is an edge, the case dense chunks are for: "Next" zero
// or positive at random (edges at a quarter of the samples, many groups of four with every
// pattern of edges), or exactly alternating, at the lengths around the ring's wrap and the
// chunk sizes, over odd block sizes and offsets so that chunks and the tail split anywhere.
TEST_P(EngineDifferential, DenseEdgesMatchTheRule) {
  Generator g(kSeed + 2);
  for (const std::int32_t length : {1, 2, 3, 4, 5, 17, 520, 4096}) {
    for (const bool alternating : {false, true}) {
      for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(testing::Message() << "length " << length << " trial " << trial
                                        << (alternating ? " alternating" : " random"));
        Pair pair(g, length);
        std::vector<SampleBits> next(kBufferSize), input(kBufferSize), output(kBufferSize);
        for (int block = 0; block < 4; ++block) {
          const SampleBits phase = static_cast<SampleBits>(g.uniform(0, 1));
          for (std::size_t i = 0; i < next.size(); ++i) {
            const bool positive = alternating ? (i + phase) % 2 == 1 : g.uniform(0, 1) == 1;
            next[i] = positive ? g.positive() : g.zero();
          }
          for (auto& s : input) s = g.anyBits();
          for (auto& s : output) s = g.anyBits();
          const std::int32_t offset = g.uniform(0, 7);
          const std::int32_t count = 2 * g.uniform(0, (kBufferSize - offset - 8) / 2) + 1;
          SCOPED_TRACE(testing::Message()
                       << "block " << block << " offset " << offset << " count " << count);
          runBlockOnBoth(pair, next, input, output, offset, count);
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A long enough ring serves as its own row of fronts, when the chunk's pushes and the reads
// around them fit between the write position and the ring's end; the write positions here cross
// both borders of that, for a whole block of 1024 samples (at most 512 pushes) and for one group
// less, with the front at the write position as after any push and, once, not.
TEST_P(EngineDifferential, DenseChunksAtEveryWritePositionMatchTheRule) {
  Generator g(kSeed + 3);
  constexpr std::int32_t kLength = 560;
  std::vector<SampleBits> next(kBufferSize), input(kBufferSize), output(kBufferSize);
  for (std::size_t i = 0; i < next.size(); ++i) next[i] = i % 2 == 1 ? g.positive() : g.zero();
  for (const std::int32_t count : {1024, 992}) {
    for (std::int32_t write = 0; write < kLength; ++write) {
      for (const bool frontAtWrite : {true, false}) {
        SCOPED_TRACE(testing::Message() << "count " << count << " write position " << write
                                        << (frontAtWrite ? "" : " front elsewhere"));
        Pair pair(g, kLength);
        pair.setWritePos(write);
        pair.setLastNext(0);
        if (frontAtWrite) pair.setOutputValue(pair.rule.slots[write]);
        for (auto& s : input) s = g.anyBits();
        runBlockOnBoth(pair, next, input, output, 0, count);
        if (HasFailure()) return;
      }
    }
  }
}

// Where "Input", "Next" and "Output" start in one backing array, in samples: hosts may give one
// buffer to several pins, or buffers that overlap by part of a block.
struct SharedPlaces {
  std::string name;
  std::int32_t input, next, output;
};

// The shared stretch starts far enough in for "Output" to begin 17 samples before it; a buffer
// that shares nothing starts a block and a margin after it.
constexpr std::int32_t kShared = 40;
constexpr std::int32_t kApart = kShared + kBufferSize + 40;
constexpr std::int32_t kBackingSize = kApart + kBufferSize + 40;

std::vector<SharedPlaces> sharedPlaces() {
  std::vector<SharedPlaces> rows = {
      {"Output is Input", kShared, kApart, kShared},
      {"Output is Next", kApart, kShared, kShared},
      {"Output is Input and Next", kShared, kShared, kShared},
  };
  for (const std::int32_t k : {1, 3, 8, 17}) {
    for (const std::int32_t shift : {-k, k}) {
      const std::string by = std::to_string(k) + (shift < 0 ? " before " : " after ");
      rows.push_back({"Output " + by + "Input", kShared, kApart, kShared + shift});
      rows.push_back({"Output " + by + "Next", kApart, kShared, kShared + shift});
      rows.push_back({"Output " + by + "Input and Next", kShared, kShared, kShared + shift});
    }
  }
  return rows;
}

// Runs one block through the engine and the rule, each on its own copy of the backing array, and
// compares the whole array and the queue state.
void runSharedBlockOnBoth(Pair& pair, std::vector<SampleBits>& backing, const SharedPlaces& at,
                          std::int32_t offset, std::int32_t count) {
  std::vector<SampleBits> expected = backing;
  float* const start = asFloats(backing);
  pair.probe.setBuffers(start + at.input - offset, start + at.next - offset,
                        start + at.output - offset);
  QueueModule::processPlain(&pair.queue, offset, count);
  pair.rule.run(expected.data() + at.next, expected.data() + at.input, expected.data() + at.output,
                count);

  const std::int32_t differs = firstDifference(backing, expected);
  ASSERT_EQ(differs, -1) << std::hex << "sample 0x" << backing[differs] << ", rule 0x"
                         << expected[differs] << std::dec << " at " << differs;
  pair.expectSameState();
}

// Every sample's "Next" and "Input" are read before its "Output" is written, and "Output" written
// before the samples after it are read, wherever the buffers lie; the last "Next" kept for the
// next block is the sample as read. Blocks in a row (so that a lost edge at a block's start
// shows), of every size from none to beyond the overlap.
TEST_P(EngineDifferential, OutputSharingMemoryWithInputOrNextMatchesTheRule) {
  Generator g(kSeed + 4);
  for (const SharedPlaces& at : sharedPlaces()) {
    for (int trial = 0; trial < 40; ++trial) {
      SCOPED_TRACE(testing::Message() << at.name << ", trial " << trial);
      Pair pair(g, g.queueLength());
      std::vector<SampleBits> backing(kBackingSize), next(kBufferSize);
      for (int block = 0; block < 4; ++block) {
        for (auto& s : backing) s = g.anyBits();
        g.fillNext(next);
        std::copy(next.begin(), next.end(), backing.begin() + at.next);
        const std::int32_t offset = g.uniform(0, 7);
        const std::int32_t count = g.blockCount(kBufferSize);
        SCOPED_TRACE(testing::Message() << "block " << block << " offset " << offset << " count "
                                        << count << " length " << pair.probe.length());
        runSharedBlockOnBoth(pair, backing, at, offset, count);
        if (HasFailure()) return;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, EngineDifferential, testing::ValuesIn(testedPaths()), testedPathName);

}  // namespace
}  // namespace vornel

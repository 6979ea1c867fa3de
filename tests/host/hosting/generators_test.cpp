// The signal generators of semhost apply: their spellings, and the samples they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/common/user_error.h"
#include "host/hosting/generators.h"

namespace {

using semhost::GeneratorSignal;

// Fixes the rate at 1000 for tests that look at spellings alone, which puts half the rate, the
// limit for frequencies, at 500.
std::optional<semhost::Generator> parseGenerator(const std::string& spelling) {
  return semhost::parseGenerator(spelling, 1000.0);
}

// The samples made in blocks of 3, which must be those of one long block.
std::vector<float> samplesOf(const std::string& spelling, std::int64_t count, double rate) {
  const auto generator = semhost::parseGenerator(spelling, rate);
  EXPECT_TRUE(generator.has_value()) << spelling;
  std::vector<float> whole(static_cast<std::size_t>(count)), blocks(whole.size());
  GeneratorSignal(*generator, count, rate).fill(whole.data(), 0, static_cast<std::int32_t>(count));
  // A second signal starts afresh, so nothing left by the one long fill can help it. Each call
  // passes its own start, and the samples must join up across the block borders.
  GeneratorSignal inBlocks(*generator, count, rate);
  for (std::int64_t start = 0; start < count; start += 3) {
    // The last block may be short: 5 samples come as 3 and 2, 10000 end with a block of 1.
    const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(3, count - start));
    inBlocks.fill(blocks.data() + start, start, n);
  }
  EXPECT_EQ(whole, blocks) << spelling;
  return whole;
}

TEST(Generators, ClockGivesOneSamplePulsesAtItsRate) {
  const auto clock = samplesOf("clock:8", 44100, 44100.0);
  std::vector<std::size_t> pulses;
  for (std::size_t i = 0; i < clock.size(); ++i) {
    if (clock[i] == 1.0f) pulses.push_back(i);
    EXPECT_TRUE(clock[i] == 0.0f || clock[i] == 1.0f);
  }
  // 44100 / 8 = 5512.5: ticks fall on the first sample at or after each k * 5512.5.
  const std::vector<std::size_t> expected = {0, 5513, 11025, 16538, 22050, 27563, 33075, 38588};
  // 5512.5 rounds up to 5513, 11025 is exact, 16537.5 rounds up to 16538. The ninth tick would
  // fall on 44100, one past the last sample, so there are 8.
  EXPECT_EQ(pulses, expected);
}

TEST(Generators, RampRunsFromZeroToOneOverTheRenderOrRepeats) {
  // Without a frequency the ramp spans the render: sample i is i / (count - 1), here i / 4, so the
  // last sample is exactly 1.
  const auto ramp = samplesOf("ramp", 5, 1000.0);
  EXPECT_EQ(ramp, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  // At 250 Hz a period is 1000 / 250 = 4 samples. The next period's 0 takes the place of 1, which
  // is never reached.
  const auto saw = samplesOf("ramp:250", 8, 1000.0);
  EXPECT_EQ(saw, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f, 0.5f, 0.75f}));
  // With one sample, count - 1 is 0; the answer must still be 0 and not the result of a division
  // by zero.
  EXPECT_EQ(samplesOf("ramp", 1, 1000.0), std::vector<float>{0.0f});
}

TEST(Generators, SineConstAndNoise) {
  const auto sine = samplesOf("sine:250", 4, 1000.0);
  EXPECT_EQ(sine[0], 0.0f);
  EXPECT_FLOAT_EQ(sine[1], 1.0f);
  // The sine of a rounded pi is not exactly 0, and EXPECT_FLOAT_EQ allows only a few units in the
  // last place, which is next to nothing around 0. Hence the absolute tolerance.
  EXPECT_NEAR(sine[2], 0.0f, 1e-6);
  EXPECT_FLOAT_EQ(sine[3], -1.0f);
  EXPECT_EQ(samplesOf("const:-2.5", 3, 1000.0), std::vector<float>(3, -2.5f));

  const auto noise = samplesOf("noise:7", 10000, 1000.0);
  EXPECT_EQ(noise, samplesOf("noise:7", 10000, 1000.0)) << "a seed repeats its samples";
  EXPECT_NE(noise, samplesOf("noise:8", 10000, 1000.0));
  EXPECT_EQ(samplesOf("noise", 100, 1000.0), samplesOf("noise:1", 100, 1000.0));
  double sum = 0;
  for (float v : noise) {
    EXPECT_TRUE(v >= -1.0f && v < 1.0f) << v;
    sum += v;
  }
  // For evenly spread values the mean of 10000 samples strays by about 0.006, so 0.05 leaves ample
  // room, and the fixed seed gives the same sum on each run.
  EXPECT_NEAR(sum / noise.size(), 0.0, 0.05);
}

TEST(Generators, OtherNamesAreFilesAndBadArgumentsAreErrors) {
  for (const char* file : {"in.wav", "clocks:8", "./ramp", ""}) {
    EXPECT_FALSE(parseGenerator(file).has_value()) << file;
  }
  // A known name with a bad argument throws rather than passing for a file name. "const:1e999" is
  // too large for a double, and "const:inf" is refused as well.
  for (const char* bad :
       {"clock", "clock:", "clock:0", "clock:-3", "clock:fast", "sine", "const", "const:1x",
        "ramp:0", "noise:-1", "noise:1.5", "const:inf", "const:1e999"}) {
    EXPECT_THROW(parseGenerator(bad), semhost::UserError) << bad;
  }
  EXPECT_EQ(parseGenerator("const: 2.5 ")->argument, 2.5) << "spaces around the number";
}

// Above half the rate a clock's ticks fall on neighbouring samples and merge; a sine at half the
// rate is all zeros. Both are refused; a clock of exactly half the rate keeps every edge.
TEST(Generators, FrequenciesTheSamplesCanCarry) {
  for (const char* fast : {"clock:500.5", "clock:900", "sine:500", "sine:-500", "ramp:500"}) {
    EXPECT_THROW(parseGenerator(fast), semhost::UserError) << fast;
  }
  for (const char* slow : {"clock:500", "clock:499", "sine:499", "ramp:499"}) {
    EXPECT_TRUE(parseGenerator(slow).has_value()) << slow;
  }
  for (double hz : {499.0, 500.0}) {
    const auto clock = samplesOf("clock:" + std::to_string(hz), 1000, 1000.0);
    std::size_t edges = 0;
    // Ticks on neighbouring samples would count as one edge and make the total too small. At 500
    // Hz the pulses are 2 samples apart, so a zero still separates them.
    for (std::size_t i = 0; i < clock.size(); ++i)
      edges += clock[i] > 0 && (i == 0 || clock[i - 1] == 0);
    EXPECT_EQ(edges, static_cast<std::size_t>(hz)) << "every tick is an edge";
  }
}

}  // namespace

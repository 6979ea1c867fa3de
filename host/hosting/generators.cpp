/*
 * Turns a spelling such as "sine:440" into a Generator and then into samples. Parsing splits the
 * text at the first colon, finds the name in a fixed table and checks the number against the
 * sample rate, so that the sample code can read a required argument without testing for it. Noise
 * advances a stored state once per sample, while the other signals are computed afresh from the
 * sample index and so gather no rounding error over a long render.
 */
#include "host/hosting/generators.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "host/common/strict_number.h"
#include "host/common/user_error.h"

namespace semhost {

namespace {

using Kind = Generator::Kind;

struct GeneratorName {
  const char* name;
  Kind kind;
  bool needsArgument;
};

// needsArgument is true for the kinds whose sample formula reads the argument unconditionally;
// ramp and noise have a meaning without one.
constexpr GeneratorName kNames[] = {
    {"clock", Kind::Clock, true}, {"ramp", Kind::Ramp, false},   {"sine", Kind::Sine, true},
    {"const", Kind::Const, true}, {"noise", Kind::Noise, false},
};

double parseArgument(const std::string& spelling, const std::string& text) {
  const auto value = parseFiniteNumber(text);
  if (!value) {
    throw UserError("generator \"" + echoed(spelling) + "\" needs a finite number after the colon");
  }
  return *value;
}

// A ramp without an argument spans the render and has no frequency to check.
bool isFrequency(const Generator& g) {
  return g.argument && (g.kind == Kind::Clock || g.kind == Kind::Ramp || g.kind == Kind::Sine);
}

void checkArgument(const std::string& text, const Generator& g, double rate) {
  // Sine is exempt because zero and negative frequencies still have a defined sine; a clock or
  // sawtooth needs time to move forward.
  if (isFrequency(g) && g.kind != Kind::Sine && *g.argument <= 0.0) {
    throw UserError("generator \"" + echoed(text) + "\" needs a frequency above 0");
  }
  // A clock of exactly half the rate ticks on every other sample, each tick still an edge.
  const double nyquist = rate / 2;
  const bool tooFast =
      g.kind == Kind::Clock ? *g.argument > nyquist : std::fabs(*g.argument) >= nyquist;
  // At 48000 Hz clock:24000 passes, but sine:24000 is refused: its samples would all fall on zero
  // crossings.
  if (isFrequency(g) && tooFast) {
    char limit[64];
    std::snprintf(limit, sizeof limit, "%s %g Hz", g.kind == Kind::Clock ? "at most" : "below",
                  nyquist);
    throw UserError("generator \"" + echoed(text) + "\" needs a frequency " + limit +
                    ", half the sample rate: faster ones alias");
  }
  const bool seedLike = g.kind == Kind::Noise && g.argument;
  // From 2^53 on, neighbouring whole numbers can share one double, so two different seeds could
  // give the same noise. The floor comparison refuses a seed like 1.5.
  if (seedLike && !(*g.argument >= 0.0 && *g.argument < 9007199254740992.0 &&
                    std::floor(*g.argument) == *g.argument)) {
    throw UserError("generator \"" + echoed(text) + "\" needs a whole seed from 0 to 2^53");
  }
}

// splitmix64: a small generator whose output is fixed by its definition on every platform.
std::uint64_t nextRandom(std::uint64_t& state) {
  // The state only steps by a constant and z is the mixed copy; unsigned arithmetic wraps by
  // definition. Changing a constant changes every noise render.
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

std::optional<Generator> parseGenerator(const std::string& text, double sampleRate) {
  const std::size_t colon = text.find(':');
  // Without a colon the whole text is the name. A path like C:\a.wav gives the name "C", matches
  // nothing and ends as nullopt.
  const std::string name = text.substr(0, colon);
  for (const auto& known : kNames) {
    if (name != known.name) continue;
    Generator generator;
    generator.kind = known.kind;
    if (colon != std::string::npos) {
      generator.argument = parseArgument(text, text.substr(colon + 1));
    } else if (known.needsArgument) {
      throw UserError("generator \"" + name + "\" needs an argument: " + name + ":NUMBER");
    }
    checkArgument(text, generator, sampleRate);
    return generator;
  }
  return std::nullopt;
}

GeneratorSignal::GeneratorSignal(const Generator& generator, std::int64_t length, double sampleRate)
    : generator_(generator),
      length_(length),
      rate_(sampleRate),
      noiseState_(static_cast<std::uint64_t>(generator.argument.value_or(1.0))) {}

void GeneratorSignal::fill(float* out, std::int64_t start, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) out[i] = sampleAt(start + i);
}

float GeneratorSignal::sampleAt(std::int64_t index) {
  const auto i = static_cast<double>(index);
  switch (generator_.kind) {
    case Kind::Clock: {
      // A tick falls on sample i when the count of whole periods changes there.
      const double hz = *generator_.argument;
      // With 12000 Hz at 48000, the floor is 0 for samples 0 to 3 and 1 at sample 4, so ticks fall
      // on 0, 4, 8. The -1 before sample 0 makes the first tick.
      const double ticks = std::floor(i * hz / rate_);
      const double before = index == 0 ? -1.0 : std::floor((i - 1.0) * hz / rate_);
      return ticks != before ? 1.0f : 0.0f;
    }
    case Kind::Ramp:
      if (generator_.argument) {
        // With 441 Hz at 44100, sample 150 has phase 1.5 and gives 0.5.
        const double phase = i * *generator_.argument / rate_;
        return static_cast<float>(phase - std::floor(phase));
      }
      // Dividing by length - 1 puts 1.0 on the last sample: five samples give 0, 0.25, 0.5, 0.75,
      // 1. A single sample gives 0 instead of dividing by zero.
      return static_cast<float>(length_ > 1 ? i / static_cast<double>(length_ - 1) : 0.0);
    case Kind::Sine:
      return static_cast<float>(
          std::sin(2.0 * std::numbers::pi * *generator_.argument * i / rate_));
    case Kind::Const: return static_cast<float>(*generator_.argument);
    case Kind::Noise: {
      // 24 random bits give a value that float holds exactly.
      const auto bits = static_cast<std::int32_t>(nextRandom(noiseState_) >> 40);
      // Dividing by 2^23 maps 0 to -1, 2^23 to 0 and the largest value, 2^24 - 1, to just below 1.
      return static_cast<float>(bits) / 8388608.0f - 1.0f;
    }
  }
  return 0.0f;
}

const char* generatorSpellings() {
  return "clock:HZ (1.0 for one sample per tick), ramp (0 to 1 over the render), ramp:HZ "
         "(sawtooth), sine:HZ, const:VALUE, noise[:SEED]";
}

}  // namespace semhost

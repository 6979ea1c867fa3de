/*
 * Parses generator spellings such as sine:440 and computes their samples as one vector.
 * parseGenerator looks the name up in kNames and holds the argument to the kind's limits. generate
 * relies on those checks: it reads the argument of clock, sine and const without testing that
 * there is one. No global state enters the samples, so the same request gives the same signal
 * again.
 */
#include "host/generators.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "host/user_error.h"

namespace semhost {

namespace {

using Kind = Generator::Kind;

struct GeneratorName {
  const char* name;
  Kind kind;
  bool needsArgument;
};

constexpr GeneratorName kNames[] = {
    {"clock", Kind::Clock, true}, {"ramp", Kind::Ramp, false},   {"sine", Kind::Sine, true},
    {"const", Kind::Const, true}, {"noise", Kind::Noise, false},
};

double parseArgument(const std::string& spelling, const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it cannot use, so end must have reached the terminator.
  // Empty text would pass that test and is refused separately; errno catches numbers outside
  // double's range.
  if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) {
    throw UserError("generator \"" + spelling + "\" needs a finite number after the colon");
  }
  return value;
}

// A tick of a clock of `hz` falls on sample i when the count of whole periods changes there.
std::vector<float> clock(double hz, std::int64_t count, double rate) {
  std::vector<float> samples(static_cast<std::size_t>(count), 0.0f);
  // No sample has a count of -1, so sample 0 always ticks.
  double previousTicks = -1.0;
  for (std::int64_t i = 0; i < count; ++i) {
    // Worked out from i each time, so that no rounding error builds up. 2 Hz at a rate of 5 ticks
    // at samples 0, 3 and 5.
    const double ticks = std::floor(static_cast<double>(i) * hz / rate);
    if (ticks != previousTicks) samples[static_cast<std::size_t>(i)] = 1.0f;
    previousTicks = ticks;
  }
  return samples;
}

// splitmix64: a small generator whose output is fixed by its definition on every platform.
std::uint64_t nextRandom(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::vector<float> noise(std::uint64_t seed, std::int64_t count) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  std::uint64_t state = seed;
  for (auto& sample : samples) {
    // 24 random bits give a value that float holds exactly.
    const auto bits = static_cast<std::int32_t>(nextRandom(state) >> 40);
    // Bits of 0 give -1, 8388608 gives 0, and the largest value, 16777215, lands just under 1.
    sample = static_cast<float>(bits) / 8388608.0f - 1.0f;
  }
  return samples;
}

template <typename Formula>
std::vector<float> tabulate(std::int64_t count, Formula formula) {
  std::vector<float> samples(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    samples[static_cast<std::size_t>(i)] = static_cast<float>(formula(static_cast<double>(i)));
  }
  return samples;
}

}  // namespace

std::optional<Generator> parseGenerator(const std::string& text) {
  const std::size_t colon = text.find(':');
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
    const bool rateLike = known.kind == Kind::Clock || known.kind == Kind::Ramp;
    if (rateLike && generator.argument && *generator.argument <= 0.0) {
      throw UserError("generator \"" + text + "\" needs a frequency above 0");
    }
    const bool seedLike = known.kind == Kind::Noise && generator.argument;
    // Below 2^53 a double holds every whole number exactly, so the cast in generate keeps the
    // seed.
    if (seedLike && !(*generator.argument >= 0.0 && *generator.argument < 9007199254740992.0 &&
                      std::floor(*generator.argument) == *generator.argument)) {
      throw UserError("generator \"" + text + "\" needs a whole seed from 0 to 2^53");
    }
    return generator;
  }
  // An unknown name is reported without an error, whereas a known name with a bad argument throws.
  return std::nullopt;
}

std::vector<float> generate(const Generator& g, std::int64_t count, double rate) {
  switch (g.kind) {
    case Kind::Clock: return clock(*g.argument, count, rate);
    case Kind::Ramp:
      if (g.argument) {
        const double hz = *g.argument;
        return tabulate(count, [&](double i) {
          // The fraction of the current period: 1 Hz at a rate of 4 gives 0, 0.25, 0.5, 0.75, then
          // 0 again.
          const double phase = i * hz / rate;
          return phase - std::floor(phase);
        });
      }
      // Dividing by count - 1 lets the last sample reach 1: five samples give 0, 0.25, 0.5, 0.75
      // and 1. A lone sample is 0, which avoids a division by zero.
      return tabulate(count, [&](double i) { return count > 1 ? i / double(count - 1) : 0.0; });
    case Kind::Sine:
      return tabulate(count, [&](double i) {
        return std::sin(2.0 * std::numbers::pi * *g.argument * i / rate);
      });
    case Kind::Const: return tabulate(count, [&](double) { return *g.argument; });
    case Kind::Noise: return noise(static_cast<std::uint64_t>(g.argument.value_or(1.0)), count);
  }
  return {};
}

// Written by hand, so a change to kNames must be repeated here.
const char* generatorSpellings() {
  return "clock:HZ (1.0 for one sample per tick), ramp (0 to 1 over the render), ramp:HZ "
         "(sawtooth), sine:HZ, const:VALUE, noise[:SEED]";
}

}  // namespace semhost

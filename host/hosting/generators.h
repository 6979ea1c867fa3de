#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace semhost {

// A signal semhost makes itself for an audio input, spelled NAME or NAME:ARG:
//   clock:HZ     1.0 for one sample at each tick of HZ ticks per second (the first at sample 0),
//                0.0 otherwise: each tick is one rising edge
//   ramp         0.0 at the first sample rising linearly to 1.0 at the last
//   ramp:HZ      a sawtooth from 0.0 towards 1.0, HZ times per second
//   sine:HZ      sin(2 pi HZ t), starting at 0.0
//   const:VALUE  VALUE at every sample
//   noise[:SEED] uniform values in [-1, 1) from a generator seeded with SEED (default 1); the
//                same seed gives the same samples on every build
struct Generator {
  enum class Kind { Clock, Ramp, Sine, Const, Noise };
  Kind kind = Kind::Const;
  std::optional<double> argument;
};

// The generator spelled by `text`, or nothing when `text` names no generator (it is then a
// file). Throws UserError for a generator name with a missing or malformed argument, and for a
// frequency the samples cannot carry: a sine or sawtooth at or above half of `sampleRate`, a
// clock above it (its ticks would fall on neighbouring samples and merge into fewer edges).
std::optional<Generator> parseGenerator(const std::string& text, double sampleRate);

// The samples of one generator over a render of `length` samples, made block by block.
class GeneratorSignal {
 public:
  GeneratorSignal(const Generator& generator, std::int64_t length, double sampleRate);

  // Writes samples start .. start + count - 1 to `out`. Blocks must come in order, each
  // starting where the last one ended (noise is a sequence).
  void fill(float* out, std::int64_t start, std::int32_t count);
  // Whether every sample has the same value (const:VALUE).
  bool isConstant() const { return generator_.kind == Generator::Kind::Const; }

 private:
  float sampleAt(std::int64_t index);
  Generator generator_;
  std::int64_t length_;
  double rate_;
  std::uint64_t noiseState_;
};

// The spellings, for help texts.
const char* generatorSpellings();

}  // namespace semhost

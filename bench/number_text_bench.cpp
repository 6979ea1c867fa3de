// The number text's speed on 1,000,000 slot values, beside a reference loop that does the same
// work with the C library: writing with snprintf("%f") of slot * 10.0, reading with strtod and
// the product with 0.1f. Every iteration times both loops back to back over the same values, so
// the counters compare them under the same conditions: ours_ns and reference_ns per value, and
// ratio = ours / reference (1.0 is as fast as the reference, below 1.0 faster).
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "queue_module/data_file/number_text.h"

namespace {

constexpr int kValues = 1000000;

enum class Values { Audio, FiniteBitPatterns };

// Uniform in [-1, 1], as audio samples are; or any finite bit pattern, which brings the long
// integer parts and the subnormals.
std::vector<std::uint32_t> slotValues(Values kind) {
  std::mt19937 random(kind == Values::Audio ? 1 : 2);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  std::vector<std::uint32_t> slots;
  slots.reserve(kValues);
  while (slots.size() < kValues) {
    const std::uint32_t bits = kind == Values::Audio ? std::bit_cast<std::uint32_t>(audio(random))
                                                     : static_cast<std::uint32_t>(random());
    if ((bits & 0x7F800000u) != 0x7F800000u) slots.push_back(bits);
  }
  return slots;
}

// The values' texts, each followed by a zero byte (strtod needs it; ours reads up to the end).
struct Texts {
  std::vector<char> text;
  std::vector<std::size_t> begins;
  std::vector<std::size_t> ends;
};

Texts writeTexts(const std::vector<std::uint32_t>& slots) {
  Texts texts;
  texts.text.resize(slots.size() * (vornel::kMaxSlotTextLength + 1));
  char* out = texts.text.data();
  for (std::uint32_t bits : slots) {
    texts.begins.push_back(static_cast<std::size_t>(out - texts.text.data()));
    out = vornel::writeSlotText(out, bits);
    texts.ends.push_back(static_cast<std::size_t>(out - texts.text.data()));
    *out++ = '\0';
  }
  return texts;
}

double floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }

std::size_t writeOurs(const std::vector<std::uint32_t>& slots, char* buffer) {
  char* out = buffer;
  for (std::uint32_t bits : slots) out = vornel::writeSlotText(out, bits);
  return static_cast<std::size_t>(out - buffer);
}

std::size_t writeReference(const std::vector<std::uint32_t>& slots, char* buffer) {
  char* out = buffer;
  for (std::uint32_t bits : slots) {
    // Some finite values need up to 48 characters, which the buffer holds for every value.
    out += std::snprintf(out, vornel::kMaxSlotTextLength + 1, "%f", floatOf(bits) * 10.0);
  }
  return static_cast<std::size_t>(out - buffer);
}

std::uint32_t readOurs(const Texts& texts) {
  std::uint32_t combined = 0;
  const char* text = texts.text.data();
  for (std::size_t i = 0; i < texts.begins.size(); ++i) {
    combined ^= vornel::parseSlotBits(text + texts.begins[i], text + texts.ends[i]);
  }
  return combined;
}

std::uint32_t readReference(const Texts& texts) {
  const double tenth = 0.1f;
  std::uint32_t combined = 0;
  const char* text = texts.text.data();
  for (std::size_t begin : texts.begins) {
    const float slot = static_cast<float>(std::strtod(text + begin, nullptr) * tenth);
    combined ^= std::bit_cast<std::uint32_t>(slot);
  }
  return combined;
}

using Clock = std::chrono::steady_clock;

double secondsOf(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs `ours` and `reference` once per iteration, one after the other, and reports both.
template <typename Ours, typename Reference>
void compare(benchmark::State& state, Ours ours, Reference reference) {
  Clock::duration oursTime{}, referenceTime{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(ours());
    const Clock::time_point middle = Clock::now();
    benchmark::DoNotOptimize(reference());
    referenceTime += Clock::now() - middle;
    oursTime += middle - start;
    benchmark::ClobberMemory();
  }
  const double values = static_cast<double>(state.iterations()) * kValues;
  state.counters["ours_ns"] = secondsOf(oursTime) * 1e9 / values;
  state.counters["reference_ns"] = secondsOf(referenceTime) * 1e9 / values;
  state.counters["ratio"] = secondsOf(oursTime) / secondsOf(referenceTime);
  state.SetItemsProcessed(state.iterations() * kValues);
}

void benchWrite(benchmark::State& state, Values kind) {
  const std::vector<std::uint32_t> slots = slotValues(kind);
  std::vector<char> buffer(slots.size() * vornel::kMaxSlotTextLength + 1);
  compare(
      state, [&] { return writeOurs(slots, buffer.data()); },
      [&] { return writeReference(slots, buffer.data()); });
}

void benchRead(benchmark::State& state, Values kind) {
  const Texts texts = writeTexts(slotValues(kind));
  compare(
      state, [&] { return readOurs(texts); }, [&] { return readReference(texts); });
}

BENCHMARK_CAPTURE(benchWrite, audio, Values::Audio)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchWrite, finite_bit_patterns, Values::FiniteBitPatterns)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchRead, audio, Values::Audio)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(benchRead, finite_bit_patterns, Values::FiniteBitPatterns)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

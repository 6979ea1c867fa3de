// Saving and loading a queue of 1,000,000 random slots through the data file, beside a reference
// that does the same with the C library: the same text built with snprintf("%f"), written
// through the same safe replace, and read back with strtok and strtod. Every iteration times
// both back to back on the same file, so the counters compare them under the same conditions:
// ours_ms and reference_ms per save or load, and ratio = ours / reference.
#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/common/temp_directory.h"
#include "queue_module/data_file/file_store.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"

namespace {

constexpr std::int32_t kSlots = 1000000;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A queue of kSlots audio-like values (uniform in [-1, 1]) whose data file is in a temporary
// directory of its own.
struct BenchQueue {
  BenchQueue() : module(nullptr, 0), path(directory.file("data.txt").string()) {
    queue.setResolvedPath(path.c_str());
    queue.setLength(kSlots);
    queue.resize();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
    for (std::int32_t i = 0; i < kSlots; ++i) {
      queue.slots()[i] = std::bit_cast<std::uint32_t>(audio(random));
    }
    queue.setWritePos(kSlots / 3);
  }

  semhost::TempDirectory directory{"vornel-data-file-bench-"};
  vornel::QueueModule module;
  vornel::QueueModuleProbe queue{module};
  std::string path;
};

void saveReference(const vornel::QueueModuleProbe& q, const std::string& path) {
  std::string text;
  char value[64];
  std::snprintf(value, sizeof value, "%d, ", q.writePos());
  text += value;
  for (std::int32_t i = 0; i < q.length(); ++i) {
    const double tenTimes = static_cast<double>(std::bit_cast<float>(q.slots()[i])) * 10.0;
    const bool endsLine = i % 10 == 9 || i == q.length() - 1;
    std::snprintf(value, sizeof value, endsLine ? "%f\r\n" : "%f, ", tenTimes);
    text += value;
  }
  vornel::replaceFile(path.c_str(), text.data(), text.size());
}

std::uint32_t loadReference(vornel::QueueModuleProbe& q, const std::string& path) {
  std::string file = semhost::readFile(path).value_or("");
  const char* delimiters = ",\n\t \r\n";
  char* token = std::strtok(file.data(), delimiters);
  q.setWritePos(static_cast<std::int32_t>(std::strtol(token, nullptr, 10)));
  std::int32_t i = 0;
  for (token = std::strtok(nullptr, delimiters); token != nullptr && i < q.length();
       token = std::strtok(nullptr, delimiters)) {
    const float slot = static_cast<float>(std::strtod(token, nullptr) * static_cast<double>(0.1f));
    q.slots()[i++] = std::bit_cast<std::uint32_t>(slot);
  }
  return q.slots()[q.writePos()];
}

void reportRatio(benchmark::State& state, double ours, double reference) {
  const double n = static_cast<double>(state.iterations());
  state.counters["ours_ms"] = ours / n;
  state.counters["reference_ms"] = reference / n;
  state.counters["ratio"] = ours / reference;
}

void BM_SaveDataFile(benchmark::State& state) {
  BenchQueue b;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    b.queue.saveDataFile();
    ours += millisecondsSince(start);
    start = Clock::now();
    saveReference(b.queue, b.path);
    reference += millisecondsSince(start);
  }
  reportRatio(state, ours, reference);
}

void BM_LoadDataFile(benchmark::State& state) {
  BenchQueue b;
  b.queue.saveDataFile();
  double ours = 0, reference = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    b.queue.loadDataFile();
    benchmark::DoNotOptimize(b.queue.outputValue());
    ours += millisecondsSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(loadReference(b.queue, b.path));
    reference += millisecondsSince(start);
  }
  reportRatio(state, ours, reference);
}

BENCHMARK(BM_SaveDataFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadDataFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

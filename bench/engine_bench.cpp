// The queue engine's speed beside two references over the same buffers in the same run, a memcpy
// of the block and a loop that reads "Next" and writes "Output": through the process entry of the
// built Module.sem, as the host calls it, and on each path the CPU runs, for clocks from no edges
// to an edge every other sample, queue lengths from 1 to 10^6 and blocks of 64 to 4096 samples
// (which stay in the cache).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/reference_loop.h"
#include "host/hosting/module_host.h"
#include "host/loading/module_library.h"
#include "queue_module/engine/engine_path.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "queue_module/queue_pins.h"
#include "tests/queue_module/engine/engine_path_scope.h"

namespace {

namespace queue_pin = vornel::queue_pin;

constexpr std::int32_t kBlock = 1024;
constexpr std::int32_t kLargestBlock = 4096;

// The clocks on "Next": no edges, a square wave with an edge every 64, 8 or 2 samples, and random
// samples of 1.0 or 0.0 that are 1.0 with a chance of one half or one quarter (an edge at a
// quarter or at 3/16 of the samples).
enum class Next { AllZero, NoEdges, Every64, Every8, Every2, Random50, Random25 };

float nextSample(Next pattern, std::int32_t i) {
  static std::mt19937 random(20240611);
  switch (pattern) {
    case Next::AllZero: return 0.0f;
    case Next::NoEdges: return 0.75f;
    case Next::Every64: return i % 64 < 32 ? 0.0f : 1.0f;
    case Next::Every8: return i % 8 < 4 ? 0.0f : 1.0f;
    case Next::Every2: return i % 2 == 0 ? 0.0f : 1.0f;
    case Next::Random50: return random() % 2 == 0 ? 1.0f : 0.0f;
    case Next::Random25: return random() % 4 == 0 ? 1.0f : 0.0f;
  }
  return 0.0f;
}

semhost::ModuleLibrary& builtModule() {
  static std::unique_ptr<semhost::ModuleLibrary> library = [] {
    std::string error;
    auto loaded = semhost::ModuleLibrary::load(VORNEL_MODULE_PATH, error);
    if (loaded == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    return loaded;
  }();
  return *library;
}

semhost::HostOptions hostOptions() {
  semhost::HostOptions options;
  options.dataDirectory = std::filesystem::temp_directory_path().string();
  return options;
}

// The host's three audio buffers in one arena: 64-byte aligned, and every two of them at least
// 1 KiB apart modulo 4 KiB, so that no load from one buffer falsely waits on a store to another
// (addresses that are equal modulo 4 KiB do, on x86: the engine reads "Input" near the "Output"
// samples it has just written). How an allocator happens to place separate buffers would otherwise
// decide the results, for the engine and the reference loop alike.
class Buffers {
 public:
  Buffers() : arena_(3 * kSpacing + 64) {
    const auto address = reinterpret_cast<std::uintptr_t>(arena_.data());
    base_ = arena_.data() + ((64 - address % 64) % 64) / sizeof(float);
  }
  float* at(std::int32_t index) { return base_ + index * kSpacing; }

 private:
  static constexpr std::int32_t kSpacing = (4 * kLargestBlock + 1024 + 64) / sizeof(float);
  std::vector<float> arena_;
  float* base_;
};

// One started instance with the "Next" pattern in its buffer, "Use File?" at No (no data file is
// read or written) and the given queue length. With streaming inputs the module keeps the plain
// routine installed; without, it runs the routine that asks the host to let it sleep. With
// `outputOnInput` the host gives "Output" the buffer of "Input", as in a feedback patch.
class Patch {
 public:
  Patch(Next pattern, std::int32_t length, bool streaming, bool outputOnInput = false)
      : host_(builtModule(), hostOptions()) {
    host_.make();
    host_.start(44100.0f, kBlock);
    connect(queue_pin::kInput, input());
    connect(queue_pin::kNext, next());
    connect(queue_pin::kOutput, outputOnInput ? input() : output());
    for (std::int32_t i = 0; i < kBlock; ++i) {
      next()[i] = nextSample(pattern, i);
      input()[i] = static_cast<float>(i) * 0.25f;
    }
    host_.setChoice(queue_pin::kUseFile, 0);
    host_.setFloat(queue_pin::kQueueLength, static_cast<float>(length));
    if (streaming) {
      host_.sendPinState(queue_pin::kInput, vornel::PinState::Streaming);
      host_.sendPinState(queue_pin::kNext, vornel::PinState::Streaming);
    }
  }
  ~Patch() { host_.close(); }

  semhost::ModuleHost& host() { return host_; }
  float* input() { return buffers_.at(0); }
  float* next() { return buffers_.at(1); }
  float* output() { return buffers_.at(2); }

 private:
  // Stores a buffer address in the pin's variable, as the host does with its own buffers.
  void connect(std::int32_t pin, float* buffer) {
    std::memcpy(host_.pins()[pin].variable, &buffer, sizeof buffer);
  }

  Buffers buffers_;
  semhost::ModuleHost host_;
};

void runEngine(benchmark::State& state, Next pattern, std::int32_t length, bool streaming,
               bool outputOnInput) {
  Patch patch(pattern, length, streaming, outputOnInput);
  for (auto _ : state) {
    patch.host().process(0, kBlock);
    benchmark::ClobberMemory();
    patch.host().clearRequests();  // the sleeping routine's requests would pile up otherwise
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

// Each path the CPU runs, narrower ones included: the queue engine of the static library (a copy
// of the one in Module.sem) called directly, on a path chosen through the engine's selector, as
// the tests choose it. What a host machine with that path as its widest would see.
void runEnginePath(benchmark::State& state, vornel::engine::Path path, Next pattern,
                   std::int32_t length, std::int32_t block) {
  vornel::EnginePathScope scope(path);
  Buffers buffers;
  vornel::QueueModule queue(nullptr, 0);
  vornel::QueueModuleProbe probe(queue);
  probe.setLength(length);
  probe.resize();
  probe.setWritePos(length - 1);
  probe.setBuffers(buffers.at(0), buffers.at(1), buffers.at(2));
  for (std::int32_t i = 0; i < block; ++i) {
    buffers.at(1)[i] = nextSample(pattern, i);
    buffers.at(0)[i] = static_cast<float>(i) * 0.25f;
  }
  for (auto _ : state) {
    vornel::QueueModule::processPlain(&queue, 0, block);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * block);
}

void runReference(benchmark::State& state, std::int32_t block) {
  Buffers buffers;
  for (std::int32_t i = 0; i < block; ++i) buffers.at(1)[i] = nextSample(Next::Every64, i);
  for (auto _ : state) {
    const std::uint32_t seen = referenceLoop(buffers.at(1), buffers.at(2), block, 0x3F800000u);
    benchmark::DoNotOptimize(seen);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * block);
}

void runMemcpy(benchmark::State& state, std::int32_t block) {
  Buffers buffers;
  for (std::int32_t i = 0; i < block; ++i) buffers.at(1)[i] = nextSample(Next::Every64, i);
  for (auto _ : state) {
    copyBlock(buffers.at(1), buffers.at(2), block);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * block);
}

void registerAll() {
  for (const std::int32_t block : {64, kBlock, kLargestBlock}) {
    const std::string suffix = "/block_" + std::to_string(block);
    benchmark::RegisterBenchmark(("memcpy" + suffix).c_str(), runMemcpy, block);
    benchmark::RegisterBenchmark(("reference_loop" + suffix).c_str(), runReference, block);
  }
  struct Case {
    const char* name;
    Next pattern;
    std::int32_t length;
    bool streaming;
    bool outputOnInput = false;
  };
  const Case cases[] = {
      {"no_edges/next_all_0", Next::AllZero, 2, true},
      {"no_edges/next_all_positive", Next::NoEdges, 2, true},
      {"every_64/length_2", Next::Every64, 2, true},
      {"every_2/length_2", Next::Every2, 2, true},
      {"random_50/length_2", Next::Random50, 2, true},
      {"process_then_sleep/every_64", Next::Every64, 2, false},
      {"output_is_input/every_64", Next::Every64, 2, true, true},
      {"output_is_input/every_2", Next::Every2, 2, true, true},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark((std::string("module/") + c.name).c_str(), runEngine, c.pattern,
                                 c.length, c.streaming, c.outputOnInput);
  }
  struct PathCase {
    const char* name;
    vornel::engine::Path path;
  };
  const PathCase paths[] = {
      {"sse2", vornel::engine::Path::Sse2},
      {"ssse3", vornel::engine::Path::Ssse3},
      {"avx2", vornel::engine::Path::Avx2},
      {"avx512", vornel::engine::Path::Avx512},
  };
  struct Clock {
    const char* name;
    Next pattern;
  };
  const Clock clocks[] = {{"no_edges", Next::NoEdges},   {"every_64", Next::Every64},
                          {"every_8", Next::Every8},     {"every_2", Next::Every2},
                          {"random_50", Next::Random50}, {"random_25", Next::Random25}};
  // Every queue length at blocks of 1024, and every block size at length 4.
  struct Shape {
    std::int32_t block;
    std::int32_t length;
  };
  const Shape shapes[] = {{kBlock, 1},       {kBlock, 4}, {kBlock, 1000},
                          {kBlock, 1000000}, {64, 4},     {kLargestBlock, 4}};
  for (const PathCase& p : paths) {
    if (!vornel::engine::cpuRuns(p.path)) continue;
    for (const Clock& c : clocks) {
      for (const Shape& shape : shapes) {
        const std::string name = std::string("path_") + p.name + "/" + c.name + "/block_" +
                                 std::to_string(shape.block) + "/length_" +
                                 std::to_string(shape.length);
        benchmark::RegisterBenchmark(name.c_str(), runEnginePath, p.path, c.pattern, shape.length,
                                     shape.block);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  RatioReporter reporter(kBlock);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}

// The queue engine's speed through the process entry of the built Module.sem, as the host calls
// it, beside the reference loop over the same "Next" and "Output" buffers: blocks of 1024 samples
// that stay in the cache.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/reference_loop.h"
#include "host/module_host.h"
#include "host/module_library.h"
#include "queue_module/engine/engine_path.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "queue_module/queue_pins.h"
#include "tests/queue_module/engine/engine_path_scope.h"

namespace {

namespace queue_pin = vornel::queue_pin;

constexpr std::int32_t kBlock = 1024;
constexpr const char* kReference = "reference_loop";

enum class Next { AllZero, AllPositive, Sparse, Dense };

float nextSample(Next pattern, std::int32_t i) {
  switch (pattern) {
    case Next::AllZero: return 0.0f;
    case Next::AllPositive: return 0.75f;
    case Next::Sparse: return i % 64 < 32 ? 0.0f : 1.0f;  // a gate: one rising edge in 64
    case Next::Dense: return i % 2 == 0 ? 0.0f : 1.0f;    // a rising edge every other sample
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
  static constexpr std::int32_t kSpacing = (2 * 4096 + 1024 + 64) / sizeof(float);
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

// The engine's paths for narrower CPUs, measured on this one: the queue engine of the static
// library (a copy of the one in Module.sem) called directly, on a narrower path chosen through the
// engine's selector, as the tests choose it. What a host machine without AVX-512, or without
// AVX2, would see.
void runEnginePath(benchmark::State& state, vornel::engine::Path path, Next pattern) {
  vornel::EnginePathScope scope(path);
  Buffers buffers;
  vornel::QueueModule queue(nullptr, 0);
  vornel::QueueModuleProbe probe(queue);
  probe.resize();
  probe.setBuffers(buffers.at(0), buffers.at(1), buffers.at(2));
  for (std::int32_t i = 0; i < kBlock; ++i) {
    buffers.at(1)[i] = nextSample(pattern, i);
    buffers.at(0)[i] = static_cast<float>(i) * 0.25f;
  }
  for (auto _ : state) {
    vornel::QueueModule::processPlain(&queue, 0, kBlock);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void runReference(benchmark::State& state) {
  Patch patch(Next::Sparse, 2, true);
  for (auto _ : state) {
    const std::uint32_t seen = referenceLoop(patch.next(), patch.output(), kBlock, 0x3F800000u);
    benchmark::DoNotOptimize(seen);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
}

void registerAll() {
  benchmark::RegisterBenchmark(kReference, runReference);
  struct Case {
    const char* name;
    Next pattern;
    std::int32_t length;
    bool streaming;
    bool outputOnInput = false;
  };
  const Case cases[] = {
      {"no_edges/next_all_0", Next::AllZero, 2, true},
      {"no_edges/next_all_positive", Next::AllPositive, 2, true},
      {"sparse_edges/one_in_64", Next::Sparse, 2, true},
      {"dense_edges/next_0_1_0_1", Next::Dense, 2, true},
      {"dense_edges/length_1", Next::Dense, 1, true},
      {"dense_edges/length_4", Next::Dense, 4, true},
      {"dense_edges/length_4096", Next::Dense, 4096, true},
      {"sparse_edges/length_1", Next::Sparse, 1, true},
      {"sparse_edges/length_4096", Next::Sparse, 4096, true},
      {"process_then_sleep/sparse_edges", Next::Sparse, 2, false},
      {"output_is_input/sparse_edges", Next::Sparse, 2, true, true},
      {"output_is_input/dense_edges", Next::Dense, 2, true, true},
  };
  for (const Case& c : cases) {
    benchmark::RegisterBenchmark(c.name, runEngine, c.pattern, c.length, c.streaming,
                                 c.outputOnInput);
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
  const Case patterns[] = {{"no_edges", Next::AllPositive, 2, true},
                           {"sparse_edges", Next::Sparse, 2, true},
                           {"dense_edges", Next::Dense, 2, true}};
  for (const PathCase& p : paths) {
    if (!vornel::engine::cpuRuns(p.path)) continue;
    for (const Case& c : patterns) {
      benchmark::RegisterBenchmark((std::string("path_") + p.name + "/" + c.name).c_str(),
                                   runEnginePath, p.path, c.pattern);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerAll();
  RatioReporter reporter(kReference, kBlock);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}

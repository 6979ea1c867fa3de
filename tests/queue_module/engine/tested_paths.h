#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "queue_module/engine/engine_path.h"
#include "tests/queue_module/engine/engine_path_scope.h"

namespace vornel {

// A path the engine's tests run: one of the engine's own, where this CPU has it, or the AVX-512
// path's code on emulated instructions (avx512_emulated.h), on every CPU.
struct TestedPath {
  const char* name;
  engine::Path path;
  engine::GroupsEntry emulated;  // the emulated build's entry; null for the engine's own path
};

// gtest prints a parameter of a failing test by its name.
inline void PrintTo(const TestedPath& path, std::ostream* out) { *out << path.name; }

// The engine's paths, narrowest first, then the emulated one.
const std::vector<TestedPath>& testedPaths();

// The widest path this CPU must run, when the environment names it in VORNEL_TEST_WIDEST_PATH
// (sse2, ssse3, avx2 or avx512), as the runs on emulated CPUs of older generations do.
std::optional<engine::Path> widestPathTheCpuMustRun();

// Tests that run once on each tested path. SetUp runs the engine on it, or skips a path of the
// engine's that this CPU cannot run, unless the environment says that it must run. When the
// program ends it prints which paths ran natively and which under emulation only.
class OnEachPath : public testing::TestWithParam<TestedPath> {
 protected:
  void SetUp() override;

 private:
  std::optional<EnginePathScope> path_;
};

std::string testedPathName(const testing::TestParamInfo<TestedPath>& info);

}  // namespace vornel

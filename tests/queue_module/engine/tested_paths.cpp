/*
 * Puts each parameterized engine test on one path and reports at program end which paths ran.
 * SetUp takes a row of the path table, selects it through a scope that the fixture holds until it
 * is destroyed, and notes its name in one of two lists. The environment's TearDown prints those
 * lists after the last test.
 */
#include "tests/queue_module/engine/tested_paths.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/queue_module/engine/avx512_emulated.h"

namespace vornel {
namespace {

// The names of the paths that ran, natively and emulated, in the order they first ran.
using Names = std::vector<std::string>;
Names& ranNatively() {
  static Names names;
  return names;
}
Names& ranEmulated() {
  static Names names;
  return names;
}

// Keeps one entry per path, although SetUp calls this for every test.
void note(Names& names, const std::string& name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
}

std::string joined(const Names& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text.empty() ? "none" : text;
}

class PathsRunReport : public testing::Environment {
 public:
  void TearDown() override {
    if (ranNatively().empty() && ranEmulated().empty()) return;
    const char* widest = std::getenv("VORNEL_TEST_WIDEST_PATH");
    std::printf("engine paths run natively: %s; on emulated instructions: %s%s%s\n",
                joined(ranNatively()).c_str(), joined(ranEmulated()).c_str(),
                widest == nullptr ? "" : "; on a CPU whose widest path is ",
                widest == nullptr ? "" : widest);
  }
};

// Initializing this pointer registers the report before main starts; gtest owns and deletes the
// object.
[[maybe_unused]] testing::Environment* const kReport =
    testing::AddGlobalTestEnvironment(new PathsRunReport);

}  // namespace

const std::vector<TestedPath>& testedPaths() {
  static const std::vector<TestedPath> paths = {
      {"sse2", engine::Path::Sse2, nullptr},
      {"ssse3", engine::Path::Ssse3, nullptr},
      {"avx2", engine::Path::Avx2, nullptr},
      {"avx512", engine::Path::Avx512, nullptr},
      {"avx512_emulated", engine::Path::Avx512, engine::avx512_emulated::runGroups},
  };
  return paths;
}

std::optional<engine::Path> widestPathTheCpuMustRun() {
  const char* name = std::getenv("VORNEL_TEST_WIDEST_PATH");
  if (name == nullptr) return std::nullopt;
  for (const TestedPath& p : testedPaths()) {
    // The emulated row shares Path::Avx512 but is not accepted as a name here.
    if (p.emulated == nullptr && std::string(name) == p.name) return p.path;
  }
  ADD_FAILURE() << "VORNEL_TEST_WIDEST_PATH names no path: " << name;
  return std::nullopt;
}

void OnEachPath::SetUp() {
  const TestedPath& tested = GetParam();
  // Returns before the CPU checks, since this entry runs on every CPU.
  if (tested.emulated != nullptr) {
    path_.emplace(tested.emulated);
    note(ranEmulated(), tested.name);
    return;
  }
  if (const std::optional<engine::Path> widest = widestPathTheCpuMustRun()) {
    // With avx2 named, ssse3 must be runnable and avx512 must not; a mismatch fails here instead
    // of being skipped below.
    ASSERT_EQ(engine::cpuRuns(tested.path), tested.path <= *widest)
        << "the engine's view of which paths this CPU runs differs from the environment's";
  }
  if (!engine::cpuRuns(tested.path)) {
    GTEST_SKIP() << "this CPU or operating system cannot run the path";
  }
  // Reached only once cpuRuns has accepted the path, as the scope requires.
  path_.emplace(tested.path);
  note(ranNatively(), tested.name);
}

std::string testedPathName(const testing::TestParamInfo<TestedPath>& info) {
  return info.param.name;
}

}  // namespace vornel

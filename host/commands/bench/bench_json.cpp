/*
 * Turns one benchmark result and its settings into a JSON document, with one array element per
 * measured cost. The ordered JSON type keeps the keys in the order they are written here.
 */
#include "host/commands/bench/bench_json.h"

#include <nlohmann/json.hpp>

#include "host/loading/module_file.h"

namespace semhost {

namespace {

using Json = nlohmann::ordered_json;

// With no clock pin the pattern is null: the cost still carries an enum value then, but no such
// signal was fed to the module.
Json costJson(const BenchResult& result, const PatternCost& cost) {
  return {
      {"pattern", result.clockPin ? Json(patternName(cost.pattern)) : Json(nullptr)},
      {"nsPerSample", cost.nsPerSample},
      {"nsPerBlock", cost.nsPerBlock},
      {"copyNsPerSample", cost.copyNsPerSample},
      {"timesCopy", cost.timesCopy},
      {"realTimeShare", cost.realTimeShare},
  };
}

}  // namespace

std::string benchJson(const std::string& modulePath, const BenchSettings& settings,
                      const BenchResult& result) {
  Json patterns = Json::array();
  for (const auto& cost : result.costs) patterns.push_back(costJson(result, cost));
  const Json document = {
      {"module", modulePath},
      {"name", result.moduleName},
      {"build", thisBuildsKind().describe()},
      {"clockPin", result.clockPin ? Json(*result.clockPin) : Json(nullptr)},
      {"rate", settings.sampleRate},
      {"block", settings.blockSize},
      {"seconds", settings.seconds},
      {"patterns", std::move(patterns)},
  };
  // The library's default handler throws on invalid UTF-8, which would lose the whole result over
  // one odd byte in a path or name.
  return document.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace semhost

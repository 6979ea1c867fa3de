#pragma once

#include <string>

#include "host/commands/bench/benchmark.h"

namespace semhost {

// A bench run of the module file `modulePath` as one JSON object, indented by two spaces:
//   {"module" (the file as named), "name", "build" (the kind this semhost loads), "clockPin",
//    "rate" (Hz), "block" (samples), "seconds" (measuring time per pattern), "patterns":
//    [{"pattern", "nsPerSample", "nsPerBlock", "copyNsPerSample", "timesCopy", "realTimeShare"
//    (a fraction: 0.01 is 1% of one core)}]}
// Bytes that are not UTF-8 become U+FFFD.
std::string benchJson(const std::string& modulePath, const BenchSettings& settings,
                      const BenchResult& result);

}  // namespace semhost

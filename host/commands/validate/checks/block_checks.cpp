// Blocks of every size, at offsets other than 0, and every sample rate of the run: each block
// writes exactly its own output samples and leaves the inputs alone.
#include <algorithm>
#include <cstdio>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/block_probe.h"
#include "host/commands/validate/helpers/check_instance.h"

namespace semhost {

namespace {

constexpr std::int32_t kOffsets[] = {0, 1, 3, 17, 100};
constexpr std::int32_t kLargestOffset = 100;
// Samples after the largest block at the largest offset, so that writes past it are caught.
constexpr std::int32_t kRoomPast = 64;

std::string rateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g Hz", rate);
  return text;
}

CheckResult blockBounds(CheckContext& context) {
  const std::int32_t largest =
      *std::max_element(context.blockSizes.begin(), context.blockSizes.end());
  auto host = startInstance(context, {.blockSize = std::max(largest, 1),
                                      .bufferCapacity = largest + kLargestOffset + kRoomPast});
  BlockProbe probe(*host, context.seed);
  for (std::int32_t size : context.blockSizes) {
    for (std::int32_t offset : kOffsets) {
      if (std::string problem = probe.run(offset, size); !problem.empty()) return fail(problem);
    }
  }
  return pass(std::to_string(context.blockSizes.size()) + " block sizes up to " +
              std::to_string(largest) +
              " at offsets 0, 1, 3, 17 and 100 write exactly their samples");
}

CheckResult sampleRates(CheckContext& context) {
  for (double rate : context.sampleRates) {
    auto host = startInstance(context, {.sampleRate = static_cast<float>(rate), .blockSize = 256});
    BlockProbe probe(*host, context.seed);
    for (std::int32_t offset : {0, 5, 0, 256}) {
      if (std::string problem = probe.run(offset, 256); !problem.empty()) {
        return fail("at " + rateText(rate) + ", " + problem);
      }
    }
  }
  std::string rates;
  for (double rate : context.sampleRates) rates += (rates.empty() ? "" : ", ") + rateText(rate);
  return pass("blocks of 256 clean at " + rates);
}

}  // namespace

std::vector<Check> blockChecks() {
  return {
      {"block-bounds",
       "blocks of every size at offsets 0 to 100 write exactly their own output samples: none "
       "unwritten, none before the block or past it, none in an input buffer",
       1, &blockBounds},
      {"sample-rates", "every sample rate gives clean blocks of 256 samples", 1, &sampleRates},
  };
}

}  // namespace semhost

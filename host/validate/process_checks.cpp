// Blocks of every size, at offsets other than 0, and every common sample rate: each block
// writes exactly its own output samples and leaves the inputs alone.
#include <cstdio>

#include "host/validate/block_probe.h"
#include "host/validate/check.h"
#include "host/validate/check_instance.h"

namespace semhost {

namespace {

constexpr std::int32_t kLargestBlock = 8192;
constexpr std::int32_t kOffsets[] = {0, 1, 3, 17, 100};
constexpr std::int32_t kSizes[] = {0, 1, 2, 3, 7, 31, 64, 255, 1000, 1023, 4097, kLargestBlock};
// Room after the largest block at the largest offset, so that writes past it are caught.
constexpr std::int32_t kCapacity = kLargestBlock + 100 + 64;

CheckResult blockSizes(CheckContext& context) {
  auto host = startInstance(context, {.blockSize = kLargestBlock, .bufferCapacity = kCapacity});
  if (host == nullptr) return fail("makeModule(0, 1) answered null");
  BlockProbe probe(*host, context.seed);
  for (std::int32_t size : kSizes) {
    for (std::int32_t offset : kOffsets) {
      if (std::string problem = probe.run(offset, size); !problem.empty()) return fail(problem);
    }
  }
  return pass("sizes 0 to 8192 at offsets 0, 1, 3, 17 and 100 write exactly their samples");
}

CheckResult sampleRates(CheckContext& context) {
  for (float rate : {8000.0f, 11025.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                     176400.0f, 192000.0f, 44099.5f}) {
    auto host = startInstance(context, {.sampleRate = rate, .blockSize = 256});
    if (host == nullptr) return fail("makeModule(0, 1) answered null");
    BlockProbe probe(*host, context.seed);
    for (std::int32_t offset : {0, 5, 0, 256}) {
      if (std::string problem = probe.run(offset, 256); !problem.empty()) {
        char at[32];
        std::snprintf(at, sizeof at, "at %g Hz, ", rate);
        return fail(at + problem);
      }
    }
  }
  return pass("8000 to 192000 Hz and 44099.5 Hz, blocks of 256 clean");
}

}  // namespace

std::vector<Check> processChecks() {
  return {
      {"process block sizes and offsets", &blockSizes},
      {"sample rates", &sampleRates},
  };
}

}  // namespace semhost

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "host/module_host.h"
#include "host/trace.h"

namespace semhost {

// Runs `length` samples through a started instance in blocks of at most `blockSize` samples,
// each at offset 0 of the host's buffers (whose capacity must hold a block). `inputs` gives the
// samples of audio input pins by pin index; the other audio inputs carry 0.0. Samples are copied
// as bits both ways. Answers one trace per audio pin, in pin order. `progress` is told the
// number of samples done after every block.
std::vector<Trace> renderBlocks(ModuleHost& host,
                                const std::map<std::int32_t, std::vector<float>>& inputs,
                                std::int64_t length, std::int32_t blockSize,
                                const std::function<void(std::int64_t)>& progress);

}  // namespace semhost

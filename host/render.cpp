/*
 * Drives a module through a render block by block and records what its audio pins carry. audioPins
 * first builds one entry per audio pin with a full-length trace; each block then fills and records
 * the inputs, calls process, and records the outputs. The finished traces are moved out in pin
 * order.
 */
#include "host/render.h"

#include <algorithm>
#include <cstring>

#include "host/module_info.h"

namespace semhost {

namespace {

struct AudioPin {
  std::int32_t index;
  const std::vector<float>* input;  // null for outputs and for inputs left at 0.0
  Trace trace;
};

std::vector<AudioPin> audioPins(ModuleHost& host,
                                const std::map<std::int32_t, std::vector<float>>& inputs,
                                std::int64_t length) {
  std::vector<AudioPin> pins;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (d.dataType != static_cast<std::int32_t>(vornel::PinDataType::AudioStream)) continue;
    const auto index = static_cast<std::int32_t>(i);
    const auto found = inputs.find(index);
    // The pointer refers into the caller's map, which must stay unchanged for the whole render.
    AudioPin pin{index, found != inputs.end() ? &found->second : nullptr, {}};
    pin.trace.name = textOrEmpty(d.name);
    pin.trace.isOutput = d.direction == static_cast<std::int32_t>(vornel::PinDirection::Output);
    pin.trace.samples.assign(static_cast<std::size_t>(length), 0.0f);
    pins.push_back(std::move(pin));
  }
  return pins;
}

// Copies `count` samples from `from` (which may be shorter: the rest is 0.0) into `to`.
void copyInput(const std::vector<float>& from, std::int64_t start, std::int32_t count, float* to) {
  // With 100 samples, start 96 and count 8, 4 are copied and 4 zeroed; a start past the end clamps
  // to 0 and zeroes the whole block.
  const std::int64_t available =
      std::clamp<std::int64_t>(static_cast<std::int64_t>(from.size()) - start, 0, count);
  if (available > 0) std::memcpy(to, from.data() + start, available * sizeof(float));
  std::memset(to + available, 0, (count - available) * sizeof(float));
}

}  // namespace

std::vector<Trace> renderBlocks(ModuleHost& host,
                                const std::map<std::int32_t, std::vector<float>>& inputs,
                                std::int64_t length, std::int32_t blockSize,
                                const std::function<void(std::int64_t)>& progress) {
  std::vector<AudioPin> pins = audioPins(host, inputs, length);
  // A blockSize above 0 is required, or start would not advance. A length of 100 in blocks of 48
  // runs as 48, 48 and 4.
  for (std::int64_t start = 0; start < length; start += blockSize) {
    const auto count = static_cast<std::int32_t>(std::min<std::int64_t>(blockSize, length - start));
    for (auto& pin : pins) {
      if (pin.trace.isOutput) continue;
      float* buffer = host.buffer(pin.index);
      if (pin.input != nullptr) copyInput(*pin.input, start, count, buffer);
      // Recorded before process, so the trace holds what the module was given even if it changes
      // its input buffer.
      std::memcpy(pin.trace.samples.data() + start, buffer, count * sizeof(float));
    }
    host.process(0, count);
    for (auto& pin : pins) {
      if (!pin.trace.isOutput) continue;
      std::memcpy(pin.trace.samples.data() + start, host.buffer(pin.index), count * sizeof(float));
    }
    progress(start + count);
  }
  std::vector<Trace> traces;
  for (auto& pin : pins) traces.push_back(std::move(pin.trace));
  return traces;
}

}  // namespace semhost

/*
 * Carries a render plan through a module block by block, and cuts a block wherever a pin change
 * falls inside it. renderBlocks gathers the audio pins once, then for each block loads the host's
 * input buffers, lets one BlockSplitter make the process calls and hands the samples to the
 * receiver. The splitter keeps its place in the change list from one block to the next, so blocks
 * must follow each other in ascending order.
 */
#include "host/hosting/render.h"

#include <algorithm>
#include <cstring>

#include "host/common/crash_guard.h"
#include "host/hosting/pin_access.h"

namespace semhost {

namespace {

struct AudioPin {
  std::int32_t index;
  bool isOutput;
  InputSignal* signal;        // null for outputs and for inputs left at 0.0
  std::vector<float> staged;  // an input's block as given, kept for the receiver
};

std::vector<AudioPin> audioPins(const ModuleHost& host, const RenderPlan& plan) {
  std::vector<AudioPin> pins;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (!isAudio(d)) continue;
    const auto index = static_cast<std::int32_t>(i);
    const bool isOutput = isAudioOutput(d);
    const auto found = plan.inputs.find(index);
    AudioPin pin{index, isOutput, found != plan.inputs.end() ? found->second : nullptr, {}};
    if (!isOutput) pin.staged.assign(static_cast<std::size_t>(plan.blockSize), 0.0f);
    pins.push_back(std::move(pin));
  }
  return pins;
}

}  // namespace

BlockSplitter::BlockSplitter(ModuleHost& host, const std::vector<PinChange>& changes,
                             bool whileAsleep)
    : host_(host), changes_(changes), whileAsleep_(whileAsleep) {}

bool BlockSplitter::run(std::int64_t start, std::int32_t count, std::int32_t offset) {
  bool processed = false;
  std::int32_t done = 0;
  while (done < count) {
    const std::int64_t changeAt = next_ < changes_.size() ? changes_[next_].sample : start + count;
    // Clamped in 64 bits before the cast, since a distant change may not fit 32. With start 1024,
    // count 1024 and a change at 1500, the parts are 0 to 476 and 476 to 1024.
    const auto until =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(changeAt - start, done, count));
    // A change on the part's first sample leaves nothing to process before it. Sleep is asked
    // again for each part, because an event sent in between can end it.
    if (until > done && (whileAsleep_ || !host_.asleep())) {
      host_.process(offset + done, until - done);
      processed = true;
    }
    done = until;
    // A change exactly at the block's end waits for the next run, which sends it before its first
    // sample, or for applyRemaining.
    if (done < count) applyChangesAt(start + done);
  }
  return processed;
}

void BlockSplitter::applyRemaining() {
  while (next_ < changes_.size()) applyChangesAt(changes_[next_].sample);
}

void BlockSplitter::applyChangesAt(std::int64_t sample) {
  CrashGuard::atChange(sample);
  while (next_ < changes_.size() && changes_[next_].sample == sample) {
    sendPinValue(host_, changes_[next_++].value);
  }
}

RenderResult renderBlocks(ModuleHost& host, const RenderPlan& plan, const BlockReceiver& receive,
                          const std::function<void(std::int64_t done)>& progress) {
  std::vector<AudioPin> pins = audioPins(host, plan);
  std::vector<const float*> blockPins(pins.size());
  BlockSplitter runner(host, plan.changes, false);
  RenderResult result;
  for (std::int64_t start = 0; start < plan.length; start += plan.blockSize) {
    // The last block may be short: length 2500 in blocks of 1024 gives 1024, 1024 and 452.
    const auto count =
        static_cast<std::int32_t>(std::min<std::int64_t>(plan.blockSize, plan.length - start));
    for (std::size_t p = 0; p < pins.size(); ++p) {
      AudioPin& pin = pins[p];
      if (pin.isOutput) {
        // This points into the host's own buffer, so the receiver must use the samples before the
        // next block is processed.
        blockPins[p] = host.buffer(pin.index);
        continue;
      }
      if (pin.signal != nullptr) pin.signal->fill(pin.staged.data(), start, count);
      // Copied afresh for every block, so an input without a signal is zero again even if the
      // module wrote over its buffer.
      std::memcpy(host.buffer(pin.index), pin.staged.data(), count * sizeof(float));
      blockPins[p] = pin.staged.data();
    }
    CrashGuard::inBlock(result.blocks, start, start + count - 1);
    if (!runner.run(start, count)) ++result.sleptBlocks;
    ++result.blocks;
    host.clearRequests();  // the log would grow with the render
    receive(start, blockPins, count);
    progress(start + count);
  }
  runner.applyRemaining();
  return result;
}

}  // namespace semhost

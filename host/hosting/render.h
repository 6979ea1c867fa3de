#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "host/hosting/module_host.h"
#include "host/hosting/pin_values.h"

namespace semhost {

// An audio input's samples, made or read block by block, in order.
class InputSignal {
 public:
  virtual ~InputSignal() = default;
  // Writes samples start .. start + count - 1; each call starts where the last one ended.
  virtual void fill(float* out, std::int64_t start, std::int32_t count) = 0;
  // Whether every sample has one value (the host announces such an input as a one-off change).
  virtual bool isConstant() const = 0;
};

// A pin change during the render, as a user turning a knob: at sample `sample`, between the
// samples before it and the samples from it on.
struct PinChange {
  std::int64_t sample;
  PinValue value;
};

// What a render takes: its length, its block size, the inputs by pin index (audio inputs not
// named carry 0.0) and the changes in sample order.
struct RenderPlan {
  std::int64_t length = 0;
  std::int32_t blockSize = 1024;
  std::map<std::int32_t, InputSignal*> inputs;
  std::vector<PinChange> changes;
};

// Processes blocks of a run with `changes` (in sample order, samples counted from the run's
// start) between their samples: the process routine's offset and count cover the samples before
// a change, then the value is stored and its one-off event sent, then the rest follows. While the
// module asks to sleep no process call is made, unless `whileAsleep`.
class BlockSplitter {
 public:
  BlockSplitter(ModuleHost& host, const std::vector<PinChange>& changes, bool whileAsleep);
  // Processes the `count` samples from sample `start` of the run, found at `offset` of the
  // host's buffers. Answers whether any process call was made.
  bool run(std::int64_t start, std::int32_t count, std::int32_t offset = 0);
  // The changes at or after the run's end, sent after its last block.
  void applyRemaining();
  // A new run: the changes come again from the first.
  void restart() { next_ = 0; }

 private:
  void applyChangesAt(std::int64_t sample);

  ModuleHost& host_;
  const std::vector<PinChange>& changes_;
  bool whileAsleep_;
  std::size_t next_ = 0;
};

// Receives each block: for every audio pin in pin order, its `count` samples from sample
// `first` on, as the module saw them (inputs) or left them (outputs).
using BlockReceiver = std::function<void(std::int64_t first, const std::vector<const float*>& pins,
                                         std::int32_t count)>;

struct RenderResult {
  std::int64_t blocks = 0;
  std::int64_t sleptBlocks = 0;  // blocks without any process call: the module slept through them
};

// Runs the plan through a started instance, each block at offset 0 of the host's buffers (whose
// capacity must hold a block). A block that holds changes is processed in parts: the process
// routine's offset and count cover the samples before a change, then the value is stored and
// its one-off event sent, then the rest follows. After the module asks to sleep, no process
// call is made until the next event, and the output buffers keep what they held. Samples are
// copied as bits. `progress` is told the samples done after every block.
RenderResult renderBlocks(ModuleHost& host, const RenderPlan& plan, const BlockReceiver& receive,
                          const std::function<void(std::int64_t done)>& progress);

}  // namespace semhost

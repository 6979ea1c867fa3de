#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace semhost {

// Knows what the run does (the phase, the block, the pin change), for the one line that reports a
// crash or a hang of the module. Where the module runs in-process (Windows), install() turns its
// crash into that line on standard error naming the exception, removes the run's temporary files,
// and exits with status 3; the handlers format with no allocation.
class CrashGuard {
 public:
  static constexpr int kExitStatus = 3;

  static void install();
  // A file this run created to remove when the module crashes in-process (a temporary output),
  // until it is kept. Register before the module runs: the handler reads the list.
  static void removeOnCrash(const std::string& path);
  static void keepOnCrash(const std::string& path);

  // What the run does now, for the line: a phase such as "while opening the module"...
  static void during(const char* phase);
  // ...or block `block` (from 0), samples `first` to `last`...
  static void inBlock(std::int64_t block, std::int64_t first, std::int64_t last);
  // ...or the pin change at `sample`.
  static void atChange(std::int64_t sample);

  // Moves what the run does into `memory` (stateSize() bytes, shared with the supervisor), so
  // that the supervisor can name it when the child crashes or hangs.
  static std::size_t stateSize();
  static void shareState(void* memory);
  // What the run does now, as the line says it ("in block 2 (samples 2048 to 3071)"); and a
  // count that grows at every change of it, by which a hang is seen.
  static std::string doing();
  static std::uint64_t steps();
};

// SIGINT and SIGTERM (Ctrl-C, a kill) ask the render to stop: the handler only notes the signal,
// and the render loop asks after every block.
void catchInterrupts();
// The signal that asked to stop, or 0.
int interruptSignal();
// From here on SIGINT and SIGTERM are ignored: the run is finishing and no longer cancels.
void ignoreInterrupts();

}  // namespace semhost

#pragma once

#include <cstdint>
#include <string>

namespace semhost {

// Turns a crash of the module during `semhost apply`, `bench`, `info` or `list` into one line on
// standard error naming the signal (on Windows the exception) and what the run was doing, removes
// the run's temporary files, and exits with status 3. The handlers format with no allocation.
class CrashGuard {
 public:
  static constexpr int kExitStatus = 3;

  static void install();
  // A file to remove when the module crashes (a temporary output). Register before the module
  // runs: the handler reads the list.
  static void removeOnCrash(const std::string& path);

  // What the run does now, for the line: a phase such as "while opening the module"...
  static void during(const char* phase);
  // ...or block `block` (from 0), samples `first` to `last`...
  static void inBlock(std::int64_t block, std::int64_t first, std::int64_t last);
  // ...or the pin change at `sample`.
  static void atChange(std::int64_t sample);
};

// SIGINT and SIGTERM (Ctrl-C, a kill) ask the render to stop: the handler only notes the signal,
// and the render loop asks after every block.
void catchInterrupts();
// The signal that asked to stop, or 0.
int interruptSignal();
// From here on SIGINT and SIGTERM are ignored: the run is finishing and no longer cancels.
void ignoreInterrupts();

}  // namespace semhost

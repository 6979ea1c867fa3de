#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace semhost {

// Knows what the run does (the phase, the block, the pin change), for the one line in which the
// supervisor of a child (supervised_child) reports the module's crash or hang.
class CrashGuard {
 public:
  static constexpr int kExitStatus = 3;

  // What the run does now, for the line: a phase such as "while opening the module"...
  static void during(const char* phase);
  // ...or block `block` (from 0), samples `first` to `last`...
  static void inBlock(std::int64_t block, std::int64_t first, std::int64_t last);
  // ...or the pin change at `sample`.
  static void atChange(std::int64_t sample);

  // A call into the module begins: `call` names it ("the process entry"), `detail` says what it
  // was given ("1024 samples at offset 100", or ""). Both are copied, nothing is allocated.
  static void intoModule(const char* call, const char* detail);
  // The call returned: the host works until the next step, which no call limit times.
  static void outOfModule();
  // The call the run is in or last returned from, and its detail; "" in a phase, block or
  // change the run was told of since.
  static std::string call();
  static std::string callDetail();
  // Whether the run is in host work after a call returned, rather than in a call or a phase.
  static bool betweenCalls();

  // Moves what the run does into `memory` (stateSize() bytes, shared with the supervisor), so
  // that the supervisor can name it when the child crashes or hangs.
  static std::size_t stateSize();
  static void shareState(void* memory);
  // What the run does now, as the line says it ("in block 2 (samples 2048 to 3071)"); and a
  // count that grows at every change of it, by which a hang is seen.
  static std::string doing();
  static std::uint64_t steps();
};

// SIGINT and SIGTERM (Ctrl-C, a kill; on Windows the console's Ctrl-C and Ctrl-Break, answered as
// SIGINT and SIGTERM) ask the run to stop: the handler only notes the signal, which the
// supervisor asks for while it waits.
void catchInterrupts();
// The signal that asked to stop, or 0.
int interruptSignal();

#if defined(_WIN32)
// How a crash's exception code is named: "access violation", ... or "unhandled exception".
const char* exceptionName(unsigned long code);
#endif

}  // namespace semhost

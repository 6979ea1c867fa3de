/*
 * Keeps one record of what the run is doing, and separately notes requests to stop. The host sets
 * the step with during, inBlock or atChange and brackets a call with intoModule and outOfModule;
 * these write through runState and count the change in changed(). The pointer starts at this
 * process's own record until shareState moves it to memory that another process can read.
 * Interrupts only store a signal number, which interruptSignal returns.
 */
#include "host/common/crash_guard.h"

#include <csignal>
#include <cstring>
#include <new>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#endif

namespace semhost {

namespace {

enum class Doing { Phase, Block, Change };

// Holds its text in fixed arrays rather than strings or pointers, because an address from one
// process would mean nothing in the other that reads this.
struct RunState {
  Doing doing = Doing::Phase;
  char phase[96] = "while loading the module";  // a copy: another process reads it
  std::int64_t block = 0, first = 0, last = 0;
  char call[48] = "";
  char callDetail[64] = "";
  volatile bool betweenCalls = false;
  volatile std::uint64_t steps = 0;
};

RunState ownState;
RunState* runState = &ownState;
volatile std::sig_atomic_t interrupt = 0;

#if defined(_WIN32)
// Ctrl-C and Ctrl-Break come as console events, each in a thread of their own; the C runtime's
// signal() is not relied on, since not every msvcrt turns Ctrl-Break into SIGBREAK.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT) interrupt = SIGINT;
  if (event == CTRL_BREAK_EVENT) interrupt = SIGTERM;
  // TRUE tells Windows the event is dealt with, so its default handler does not end the process;
  // other events are passed on.
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}
#else
void onInterrupt(int signal) { interrupt = signal; }
#endif

void changed() {
  runState->betweenCalls = false;
  runState->steps = runState->steps + 1;
}

// Cuts what does not fit and terminates it: a phase of 100 characters keeps its first 95. strncpy
// alone would leave such a text without its end.
template <std::size_t size>
void copyText(char (&to)[size], const char* from) {
  std::strncpy(to, from, size - 1);
  to[size - 1] = '\0';
}

// The length is bounded by the array, so the read stays inside it even if no terminator is found.
template <std::size_t size>
std::string textOf(const char (&text)[size]) {
  return std::string(text, strnlen(text, size));
}

}  // namespace

void CrashGuard::during(const char* phase) {
  runState->doing = Doing::Phase;
  copyText(runState->phase, phase);
  runState->call[0] = '\0';
  changed();
}

void CrashGuard::inBlock(std::int64_t block, std::int64_t first, std::int64_t last) {
  runState->doing = Doing::Block;
  runState->block = block;
  runState->first = first;
  runState->last = last;
  runState->call[0] = '\0';
  changed();
}

void CrashGuard::atChange(std::int64_t sample) {
  runState->doing = Doing::Change;
  // A change reuses first for its sample; block and last keep old values, which doing() does not
  // read in this case.
  runState->first = sample;
  runState->call[0] = '\0';
  changed();
}

void CrashGuard::intoModule(const char* call, const char* detail) {
  copyText(runState->call, call);
  copyText(runState->callDetail, detail);
  changed();
}

void CrashGuard::outOfModule() {
  // Must come before the flag is set, since changed() clears betweenCalls.
  changed();
  runState->betweenCalls = true;
}

std::string CrashGuard::call() { return textOf(runState->call); }
std::string CrashGuard::callDetail() { return textOf(runState->callDetail); }
bool CrashGuard::betweenCalls() { return runState->betweenCalls; }

std::size_t CrashGuard::stateSize() { return sizeof(RunState); }

// The copy carries over what was noted before sharing. The memory must be aligned for RunState and
// outlive its use; from here on ownState is no longer updated.
void CrashGuard::shareState(void* memory) { runState = new (memory) RunState(ownState); }

std::string CrashGuard::doing() {
  const RunState state = *runState;
  switch (state.doing) {
    case Doing::Phase: return textOf(state.phase);
    case Doing::Block:
      return "in block " + std::to_string(state.block) + " (samples " +
             std::to_string(state.first) + " to " + std::to_string(state.last) + ")";
    case Doing::Change: return "at the pin change at sample " + std::to_string(state.first);
  }
  return "";
}

std::uint64_t CrashGuard::steps() { return runState->steps; }

void catchInterrupts() {
#if defined(_WIN32)
  SetConsoleCtrlHandler(&onConsoleEvent, TRUE);
#else
  // The braces zero sa_flags, so SA_RESTART is off and a blocking wait can return with EINTR when
  // a signal arrives.
  struct sigaction action {};
  action.sa_handler = &onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
#endif
}

int interruptSignal() { return interrupt; }

#if defined(_WIN32)
const char* exceptionName(unsigned long code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    default: return "unhandled exception";
  }
}
#endif

}  // namespace semhost

#include "host/common/crash_guard.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace semhost {

namespace {

enum class Doing { Phase, Block, Change };

struct RunState {
  Doing doing = Doing::Phase;
  const char* phase = "while loading the module";  // a literal: the same address after a fork
  std::int64_t block = 0, first = 0, last = 0;
  volatile std::uint64_t steps = 0;
};

RunState ownState;
RunState* runState = &ownState;
std::vector<std::string> filesToRemove;  // filled before the module runs, then only read
volatile std::sig_atomic_t interrupt = 0;

// A line assembled in fixed storage: the handlers may not allocate.
class Line {
 public:
  Line& operator<<(const char* text) {
    while (*text != '\0' && length_ + 1 < sizeof text_) text_[length_++] = *text++;
    return *this;
  }
  Line& operator<<(std::int64_t number) {
    char digits[24];
    int n = 0;
    std::uint64_t magnitude =
        number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    do {
      digits[n++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) digits[n++] = '-';
    char reversed[24];
    for (int i = 0; i < n; ++i) reversed[i] = digits[n - 1 - i];
    reversed[n] = '\0';
    return *this << reversed;
  }
  void writeToStandardError() {
    text_[length_] = '\0';
#if defined(_WIN32)
    _write(2, text_, static_cast<unsigned>(length_));
#else
    if (write(STDERR_FILENO, text_, length_) < 0) return;
#endif
  }
  std::string text() const { return std::string(text_, length_); }

 private:
  char text_[512];
  std::size_t length_ = 0;
};

void describe(const RunState& state, Line& line) {
  switch (state.doing) {
    case Doing::Phase: line << state.phase; break;
    case Doing::Block:
      line << "in block " << state.block << " (samples " << state.first << " to " << state.last
           << ")";
      break;
    case Doing::Change: line << "at the pin change at sample " << state.first; break;
  }
}

void reportCrashAndExit(const char* what) {
  Line line;
  line << "semhost: the module crashed (" << what << ") ";
  describe(*runState, line);
  line << "; no output was written\n";
#if defined(_WIN32)
  _fcloseall();  // open files cannot be deleted
  for (const auto& file : filesToRemove) DeleteFileA(file.c_str());
  line.writeToStandardError();
  ExitProcess(CrashGuard::kExitStatus);
#else
  for (const auto& file : filesToRemove) unlink(file.c_str());
  line.writeToStandardError();
  _exit(CrashGuard::kExitStatus);
#endif
}

#if defined(_WIN32)
const char* exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_IN_PAGE_ERROR: return "in-page error";
    default: return "unhandled exception";
  }
}

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* exception) {
  reportCrashAndExit(exceptionName(exception->ExceptionRecord->ExceptionCode));
  return EXCEPTION_EXECUTE_HANDLER;
}
#else
void onFatalSignal(int signal) {
  reportCrashAndExit(signal == SIGSEGV ? "SIGSEGV"
                     : signal == SIGBUS ? "SIGBUS"
                     : signal == SIGFPE ? "SIGFPE"
                     : signal == SIGILL ? "SIGILL"
                                        : "SIGABRT");
}

void handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}
#endif

void onInterrupt(int signal) { interrupt = signal; }

}  // namespace

void CrashGuard::install() {
#if defined(_WIN32)
  SetUnhandledExceptionFilter(&onUnhandledException);
  std::signal(SIGABRT, [](int) { reportCrashAndExit("abort"); });
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) handle(signal, &onFatalSignal);
#endif
}

void CrashGuard::removeOnCrash(const std::string& path) { filesToRemove.push_back(path); }

void CrashGuard::keepOnCrash(const std::string& path) {
  filesToRemove.erase(std::remove(filesToRemove.begin(), filesToRemove.end(), path),
                      filesToRemove.end());
}

void CrashGuard::during(const char* phase) {
  runState->doing = Doing::Phase;
  runState->phase = phase;
  runState->steps = runState->steps + 1;
}

void CrashGuard::inBlock(std::int64_t block, std::int64_t first, std::int64_t last) {
  runState->doing = Doing::Block;
  runState->block = block;
  runState->first = first;
  runState->last = last;
  runState->steps = runState->steps + 1;
}

void CrashGuard::atChange(std::int64_t sample) {
  runState->doing = Doing::Change;
  runState->first = sample;
  runState->steps = runState->steps + 1;
}

std::size_t CrashGuard::stateSize() { return sizeof(RunState); }

void CrashGuard::shareState(void* memory) { runState = new (memory) RunState(ownState); }

std::string CrashGuard::doing() {
  Line line;
  describe(*runState, line);
  return line.text();
}

std::uint64_t CrashGuard::steps() { return runState->steps; }

void catchInterrupts() {
#if defined(_WIN32)
  std::signal(SIGINT, &onInterrupt);
  std::signal(SIGTERM, &onInterrupt);
#else
  handle(SIGINT, &onInterrupt);
  handle(SIGTERM, &onInterrupt);
#endif
}

int interruptSignal() { return interrupt; }

void ignoreInterrupts() {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
}

}  // namespace semhost

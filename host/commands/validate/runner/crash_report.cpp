/*
 * Turns a crash of this process into one FAIL line on standard error and exit status 1.
 * installCrashReport stores the seed as text and registers the handler, setRunningCheck keeps a
 * pointer to the current name, and reportCrash reads both when the handler fires.
 */
#include "host/commands/validate/runner/crash_report.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#include <csignal>
#endif

namespace semhost {

namespace {

const char* runningCheck = "startup";
// Prepared before any check runs: a crash handler must not format or allocate.
char seedText[32] = "";

void writeText(const char* text) {
#if defined(_WIN32)
  _write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;
#endif
}

// The line is pieced together from separate writes, for example "FAIL  startup: the module crashed
// (SIGSEGV, seed 42)".
void reportCrash(const char* what) {
  writeText("FAIL  ");
  writeText(runningCheck);
  writeText(": the module crashed (");
  writeText(what);
  writeText(", seed ");
  writeText(seedText);
  writeText(")\n");
}

#if defined(_WIN32)
LONG WINAPI onUnhandledException(EXCEPTION_POINTERS*) {
  reportCrash("unhandled exception");
  ExitProcess(1);
}
#else
void onFatalSignal(int signal) {
  reportCrash(signal == SIGSEGV ? "SIGSEGV"
              : signal == SIGBUS ? "SIGBUS"
              : signal == SIGFPE ? "SIGFPE"
              : signal == SIGILL ? "SIGILL"
              : signal == SIGXCPU ? "SIGXCPU"
                                  : "SIGABRT");
  // _exit runs no exit handlers and flushes no stdio buffers, whose state a crash may have broken.
  _exit(1);
}
#endif

}  // namespace

void installCrashReport(std::uint64_t seed) {
  // A 64-bit seed has at most 20 digits, so it fits with its terminator.
  std::snprintf(seedText, sizeof seedText, "%llu", static_cast<unsigned long long>(seed));
#if defined(_WIN32)
  SetUnhandledExceptionFilter(&onUnhandledException);
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGXCPU}) {
    std::signal(signal, &onFatalSignal);
  }
#endif
}

void setRunningCheck(const char* name) { runningCheck = name; }

}  // namespace semhost

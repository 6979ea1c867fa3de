// A supervised child as a second semhost, started with this one's command line: it finds the
// handles it inherits (the crash guard's shared state, the report pipe, the output files this
// semhost made) in SEMHOST_SUPERVISED_CHILD, runs the command's work and exits with its status.
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>

#include "host/common/crash_guard.h"
#include "host/common/output_file.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"

namespace semhost {

namespace {

constexpr char kChildVariable[] = "SEMHOST_SUPERVISED_CHILD";
// How often the wait looks at the child, the clock and the interrupt flag.
constexpr DWORD kPollMs = 20;

// What the child inherits: handles as numbers, outputs as "HANDLE PATH" lines.
struct Inheritance {
  HANDLE state = nullptr;
  HANDLE report = nullptr;
  std::vector<std::pair<std::string, HANDLE>> outputs;
};

HANDLE handleFrom(const std::string& text) {
  return reinterpret_cast<HANDLE>(
      static_cast<std::uintptr_t>(std::strtoull(text.c_str(), nullptr, 10)));
}

// An inherited handle has the same value in the child as in its parent, so the plain decimal
// number is enough to pass it on.
std::string numberOf(HANDLE handle) {
  return std::to_string(reinterpret_cast<std::uintptr_t>(handle));
}

// The variable is parsed once, on the first call. Null means that it is not set, which is how a
// process knows that it is the supervisor and not the supervised child.
const Inheritance* inherited() {
  static const Inheritance parsed = [] {
    Inheritance result;
    const char* text = std::getenv(kChildVariable);
    if (text == nullptr) return result;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    result.state = handleFrom(line);
    std::getline(lines, line);
    result.report = handleFrom(line);
    while (std::getline(lines, line)) {
      // Only the first space separates, so a path may hold spaces itself: "412 C:\my out.wav"
      // gives handle 412 and the path "C:\my out.wav".
      const std::size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      result.outputs.emplace_back(line.substr(space + 1), handleFrom(line.substr(0, space)));
    }
    return result;
  }();
  return std::getenv(kChildVariable) != nullptr ? &parsed : nullptr;
}

// Ends the process with the exception code as its exit status; superviseSecondSemhost reads that
// code back and tells a crash by it.
LONG WINAPI endWithException(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// TRUE marks the event as handled, so the default handler, which would end the process, does not
// run.
BOOL WINAPI ignoreConsoleEvent(DWORD) { return TRUE; }

[[noreturn]] void serve(const std::function<int(int)>& work, const Inheritance& from) {
  prepareSecondSemhost();
  // The descriptor takes over the handle, so _close below closes both. Work writes its report
  // through this descriptor.
  const int reportFd = _open_osfhandle(reinterpret_cast<std::intptr_t>(from.report), 0);
  const int status = runChildWork(work, reportFd);
  if (reportFd >= 0) _close(reportFd);
  ExitProcess(static_cast<UINT>(status));
}

HANDLE inheritable(HANDLE handle) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// Takes what the pipe holds now without waiting: the peek tells how much is there, and ReadFile,
// which would block on an empty pipe, is asked for no more than that. A failed peek, as on a
// broken pipe with nothing left, ends the loop.
std::string readAvailable(HANDLE pipe) {
  std::string text;
  DWORD waiting = 0;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0) {
    char chunk[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, chunk, waiting < sizeof chunk ? waiting : sizeof chunk, &got, nullptr) ||
        got == 0) {
      break;
    }
    text.append(chunk, got);
  }
  return text;
}

// Closes its handle on every way out of the scope, a throw included. Null means that nothing is
// owned.
struct Handle {
  HANDLE value = nullptr;
  ~Handle() {
    if (value != nullptr) CloseHandle(value);
  }
};

}  // namespace

// `status` holds the 32-bit exception code as a signed int. An access violation is stored as
// -1073741819, and the cast to unsigned long turns it back into 0xC0000005.
std::string ChildEnd::crashName(bool described) const {
  const std::string name = exceptionName(static_cast<unsigned long>(status));
  if (!described) return name;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
  return std::string("exception ") + code + " (" + name + ")";
}

std::intptr_t inheritedOutput(const std::string& path) {
  const Inheritance* from = inherited();
  if (from == nullptr) return -1;
  for (const auto& [name, handle] : from->outputs) {
    // The path must be spelled exactly as the supervisor recorded it; no normalizing takes place.
    if (name == path) return reinterpret_cast<std::intptr_t>(handle);
  }
  return -1;
}

void prepareSecondSemhost() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&endWithException);
  SetConsoleCtrlHandler(&ignoreConsoleEvent, TRUE);
  const Inheritance* from = inherited();
  if (from == nullptr) return;
  if (void* memory = MapViewOfFile(from->state, FILE_MAP_WRITE, 0, 0, CrashGuard::stateSize())) {
    CrashGuard::shareState(memory);
  }
}

std::string semhostProgram() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

std::string quotedArgument(const std::string& argument) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote: there each is doubled and one more escapes the
    // quote, so one backslash and a quote become three backslashes and a quote. Before other
    // characters they stay as they are.
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

ChildEnd superviseChild(const std::function<int(int)>& work, const ChildLimits& limits) {
  // In the second semhost this call does not return. It must come before the start below, or each
  // child would start another one.
  if (const Inheritance* from = inherited()) serve(work, *from);
  // The same command line again: the program's own spelling, then the arguments as given.
  const char* line = GetCommandLineA();
  const char* arguments = line;
  // Skips the program name and keeps the rest untouched, quotes included: "C:\a b\semhost.exe" run
  // x leaves " run x". A quoted name without its closing quote leaves no arguments.
  if (*arguments == '"') {
    arguments = std::strchr(arguments + 1, '"');
    arguments = arguments == nullptr ? line + std::strlen(line) : arguments + 1;
  } else {
    while (*arguments != '\0' && *arguments != ' ' && *arguments != '\t') ++arguments;
  }
  return superviseSecondSemhost(arguments, limits);
}

ChildEnd superviseSecondSemhost(const std::string& arguments, const ChildLimits& limits) {
  Handle state, reportRead, reportWrite;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  state.value = CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0,
                                   static_cast<DWORD>(CrashGuard::stateSize()), nullptr);
  void* memory = state.value ? MapViewOfFile(state.value, FILE_MAP_WRITE, 0, 0, 0) : nullptr;
  if (memory == nullptr || !CreatePipe(&reportRead.value, &reportWrite.value, &inherit, 0)) {
    throw UserError("cannot prepare the module's process: error " + std::to_string(GetLastError()));
  }
  SetHandleInformation(reportRead.value, HANDLE_FLAG_INHERIT, 0);
  CrashGuard::shareState(memory);
  // A child that cannot be put in a job (semhost runs in a job that allows none inside it, as
  // before Windows 8) runs without one, so without the kill when semhost ends, unless it must be
  // held to resource limits, which only a job gives.
  Handle job;
  job.value = limitedJob(limits.resources);
  if (job.value == nullptr && limits.resources.any()) {
    throw UserError("cannot make a job object for the module's process: error " +
                    std::to_string(GetLastError()));
  }

  std::string variable = numberOf(state.value) + "\n" + numberOf(reportWrite.value) + "\n";
  for (const auto& [path, fd] : openOutputs()) {
    variable +=
        numberOf(inheritable(reinterpret_cast<HANDLE>(_get_osfhandle(fd)))) + " " + path + "\n";
  }
  SetEnvironmentVariableA(kChildVariable, variable.c_str());
  flushStandardStreams();
  const std::string program = semhostProgram();
  std::string line = quotedArgument(program) + " " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // Suspended until it is in the job, so that it runs nothing unlimited. The watch is made before
  // the child can take its first step, which a later one would miss, and with it every call limit.
  ChildWatch watch(limits);
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                      CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
  const DWORD startError = GetLastError();
  SetEnvironmentVariableA(kChildVariable, nullptr);
  if (!started) {
    throw UserError("cannot start the module's process: error " + std::to_string(startError));
  }
  const bool joined = job.value != nullptr && AssignProcessToJobObject(job.value, process.hProcess);
  if (!joined && limits.resources.any()) {
    const DWORD joinError = GetLastError();
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    throw UserError("cannot put the module's process in its job object: error " +
                    std::to_string(joinError));
  }
  ResumeThread(process.hThread);
  CloseHandle(process.hThread);
  CloseHandle(reportWrite.value);
  reportWrite.value = nullptr;

  ChildEnd end;
  for (;;) {
    if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0) break;
    end.report += readAvailable(reportRead.value);
    end.how = watch.verdict();
    if (end.how != ChildEnd::How::Exited) {
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
      break;
    }
  }
  end.report += readAvailable(reportRead.value);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  noteWhatChildDid(end);
  // A console event reaches the child too: one that ended it before it could ignore the event
  // ended the run.
  if (interruptSignal() != 0) end.how = ChildEnd::How::Interrupted;
  if (end.how == ChildEnd::How::Interrupted) {
    end.status = interruptSignal();
  } else if (end.how == ChildEnd::How::Exited) {
    end.how = code >= 0xC0000000u || code == EXCEPTION_BREAKPOINT ? ChildEnd::How::Crashed
                                                                  : ChildEnd::How::Exited;
    end.status = static_cast<int>(code);
  }
  return end;
}

void endSupervisedChild(int status) {
  flushStandardStreams();
  // Not ExitProcess, which would call the module's DllMain. Ending this process, it never returns.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  __builtin_unreachable();
}

// Nothing is redirected on Windows: `loader` in ChildEnd stays empty, and the messages leave that
// part out.
LoaderMessages::LoaderMessages() {}

LoaderMessages::~LoaderMessages() {}

}  // namespace semhost

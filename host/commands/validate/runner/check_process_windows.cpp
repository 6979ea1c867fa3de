// A check in a second semhost: started with the run's options, --only the check and
// --child-dir its work directory, it loads the module, runs the check and writes the result
// line into the work directory; this semhost waits for it at most the timeout.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "host/commands/validate/runner/check_job.h"
#include "host/commands/validate/validate_options.h"

namespace semhost {

namespace {

// One argument as the C runtime splits a command line: quoted, backslashes doubled before a
// quote.
std::string quoted(const std::string& argument) {
  std::string text = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    text += c;
  }
  text.append(2 * backslashes, '\\');
  return text + "\"";
}

std::string ownPath() {
  char path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

std::string commandLine(const std::string& program, const CheckJob& job) {
  std::vector<std::string> arguments = {program,
                                        "validate",
                                        job.modulePath,
                                        "--module",
                                        std::to_string(job.moduleIndex),
                                        "--only",
                                        job.check->name,
                                        "--seed",
                                        std::to_string(job.seed),
                                        "--strictness",
                                        std::to_string(job.strictness),
                                        "--block-sizes",
                                        blockSizesText(job.blockSizes),
                                        "--sample-rates",
                                        sampleRatesText(job.sampleRates),
                                        "--child-dir",
                                        job.workDirectory};
  if (job.bitExact) arguments.push_back("--bit-exact");
  if (job.surveyTypes) arguments.push_back("--child-survey");
  if (job.trace) {
    arguments.insert(arguments.end(),
                     {"--trace", job.traceToStandardError ? "-" : job.traceFile(), "--trace-format",
                      *job.trace == TraceFormat::Json ? "json" : "text"});
  }
  std::string line;
  for (const auto& argument : arguments) line += (line.empty() ? "" : " ") + quoted(argument);
  return line;
}

std::string exceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_BREAKPOINT: return "breakpoint";
    default: return "";
  }
}

std::string hex(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

std::string readResult(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

LONG WINAPI endWithException(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void prepareCheckProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(&endWithException);
}

CheckResult runInCheckProcess(const CheckJob& job, std::uint32_t timeoutMs) {
  const std::string program = ownPath();
  std::string line = commandLine(program, job);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return fail("cannot start the check's process: error " + std::to_string(GetLastError()));
  }
  CloseHandle(process.hThread);
  const bool finished = WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0;
  if (!finished) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  if (!finished) return fail("timed out after " + std::to_string(timeoutMs) + " ms");
  if (auto result = parseResultLine(readResult(job.resultFile())); result && code == 0) {
    return *result;
  }
  if (code >= 0xC0000000u || code == EXCEPTION_BREAKPOINT) {
    const std::string name = exceptionName(code);
    return fail("crashed with exception " + hex(code) + (name.empty() ? "" : " (" + name + ")"));
  }
  return fail("its process exited with status " + std::to_string(code) +
              " before it gave a result");
}

}  // namespace semhost

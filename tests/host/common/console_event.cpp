// console_event EVENT DELAY_MS PROGRAM [ARGS...] (Windows): runs PROGRAM, and once it has started
// a process of its own and DELAY_MS more have passed, gives it and every process it started the
// console event EVENT ("ctrl-c" or "ctrl-break") as a console does: a thread in each at the
// system's CtrlRoutine, which calls the process's control handlers. (GenerateConsoleCtrlEvent
// cannot serve: wine sends no Ctrl-Break with it, and it needs a console that tests lack.)
// Exits with PROGRAM's exit status, or kills it and exits 124 if it has not ended 5 s after the
// event. The processes get the event from the last started to PROGRAM, in a thread of its own:
// under wine a thread made in a process that is being ended (PROGRAM ends its child once it has
// the event) can hold its maker for good, which must not stop the 5 s watch.
#include <windows.h>
// (after windows.h, which it needs)
#include <tlhelp32.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kGrace = 5000;
constexpr DWORD kStillRunning = 124;

// The command line of `arguments`, each quoted (none of the tests' arguments holds a quote).
std::string commandLine(int count, char** arguments) {
  std::string line;
  for (int i = 0; i < count; ++i) line += std::string(i > 0 ? " \"" : "\"") + arguments[i] + "\"";
  return line;
}

// PROGRAM's process and every process below it.
std::vector<DWORD> tree(DWORD root) {
  std::vector<DWORD> found = {root};
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return found;
  for (std::size_t i = 0; i < found.size(); ++i) {
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more;
         more = Process32Next(snapshot, &entry)) {
      if (entry.th32ParentProcessID == found[i]) found.push_back(entry.th32ProcessID);
    }
  }
  CloseHandle(snapshot);
  return found;
}

void giveEvent(DWORD process, DWORD event) {
  const auto routine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine")));
  HANDLE target = OpenProcess(PROCESS_ALL_ACCESS, FALSE, process);
  if (target == nullptr || routine == nullptr) return;
  HANDLE thread =
      CreateRemoteThread(target, nullptr, 0, routine,
                         reinterpret_cast<void*>(static_cast<std::uintptr_t>(event)), 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);
  CloseHandle(target);
}

struct Delivery {
  DWORD root;
  DWORD event;
};

DWORD WINAPI giveEventToTree(void* given) {
  const auto* delivery = static_cast<const Delivery*>(given);
  const std::vector<DWORD> processes = tree(delivery->root);
  for (auto process = processes.rbegin(); process != processes.rend(); ++process) {
    giveEvent(*process, delivery->event);
  }
  return 0;
}

// Started with this program's standard handles; exits 2 if it cannot be.
PROCESS_INFORMATION start(int count, char** arguments) {
  std::string line = commandLine(count, arguments);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    std::fprintf(stderr, "console_event: cannot start %s: error %lu\n", arguments[0],
                 GetLastError());
    std::exit(2);
  }
  CloseHandle(started.hThread);
  return started;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 ||
      (std::strcmp(argv[1], "ctrl-c") != 0 && std::strcmp(argv[1], "ctrl-break") != 0)) {
    std::fprintf(stderr, "usage: console_event ctrl-c|ctrl-break DELAY_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  const DWORD event = std::strcmp(argv[1], "ctrl-c") == 0 ? CTRL_C_EVENT : CTRL_BREAK_EVENT;
  const PROCESS_INFORMATION started = start(argc - 3, argv + 3);
  // Its own process shows that it is past its start-up, its handlers in place.
  while (tree(started.dwProcessId).size() < 2) {
    if (WaitForSingleObject(started.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  if (WaitForSingleObject(started.hProcess, std::strtoul(argv[2], nullptr, 10)) == WAIT_TIMEOUT) {
    static Delivery delivery{started.dwProcessId, event};  // outlives main, as the thread may
    CloseHandle(CreateThread(nullptr, 0, &giveEventToTree, &delivery, 0, nullptr));
  }
  DWORD status = kStillRunning;
  if (WaitForSingleObject(started.hProcess, kGrace) == WAIT_TIMEOUT) {
    TerminateProcess(started.hProcess, kStillRunning);
  } else {
    GetExitCodeProcess(started.hProcess, &status);
  }
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}

// A supervised child as a fork: the child's report and, while it loads the module, its standard
// error come through pipes; what it does is in memory shared with this process.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "host/common/crash_guard.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"

namespace semhost {

namespace {

// How often the wait looks at the child, the clock and the interrupt flag.
constexpr int kPollMs = 20;

int loaderFd = -1;  // in the child: the pipe that the loader's messages go to

// The crash guard's state, shared with every child: the memory made once, before the first
// fork, and started afresh for each child, so that none sees what the one before was doing.
void shareRunState() {
  static void* memory = nullptr;
  if (memory == nullptr) {
    void* made = mmap(nullptr, CrashGuard::stateSize(), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (made == MAP_FAILED) throw UserError(std::string("cannot share memory: ") + strerror(errno));
    memory = made;
  }
  CrashGuard::shareState(memory);
}

// Dies with semhost and leaves no core file; a fatal signal ends it as it comes, so that the
// supervisor sees which one. Interrupts are the supervisor's to answer.
void prepareChild() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  for (int signal : {SIGINT, SIGTERM, SIGPIPE}) ::signal(signal, SIG_IGN);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::signal(signal, SIG_DFL);
}

[[noreturn]] void serve(const std::function<int(int)>& work, int reportFd,
                        const ResourceLimits& resources) {
  prepareChild();
  const LimitedProcess limited(resources);
  makeLimitsFirm();
  _exit(runChildWork(work, reportFd));
}

// Appends what is ready on `fd` (non-blocking) to `into`.
void drain(int fd, std::string& into) {
  char chunk[4096];
  ssize_t n = 0;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) into.append(chunk, static_cast<std::size_t>(n));
}

std::string firstLine(const std::string& text) {
  const std::string line = text.substr(0, text.find('\n'));
  return echoed(line);
}

struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      throw UserError(std::string("cannot make a pipe for the module's process: ") +
                      strerror(errno));
    }
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  void closeWrite() {
    close(write);
    write = -1;
  }
};

}  // namespace

std::string ChildEnd::crashName(bool described) const {
  const char* abbreviation = sigabbrev_np(status);
  const char* description = sigdescr_np(status);
  if (abbreviation == nullptr) return "signal " + std::to_string(status);
  const std::string name = std::string("SIG") + abbreviation;
  return described ? name + " (" + (description ? description : "") + ")" : name;
}

ChildEnd superviseChild(const std::function<int(int)>& work, const ChildLimits& limits) {
  shareRunState();
  Pipe report, loader;
  // Whatever is buffered would otherwise be written twice, by both processes.
  flushStandardStreams();
  // Made before the child can take its first step: a watch made after it would miss that step,
  // and with it every call limit.
  ChildWatch watch(limits);
  const pid_t child = fork();
  if (child < 0) {
    throw UserError(std::string("cannot start the module's process: ") + strerror(errno));
  }
  if (child == 0) {
    close(report.read);
    close(loader.read);
    loaderFd = loader.write;
    serve(work, report.write, limits.resources);
  }
  report.closeWrite();
  loader.closeWrite();
  fcntl(report.read, F_SETFL, O_NONBLOCK);
  fcntl(loader.read, F_SETFL, O_NONBLOCK);

  ChildEnd end;
  std::string loaderText;
  int status = 0;
  for (;;) {
    if (waitpid(child, &status, WNOHANG) == child) break;
    end.how = watch.verdict();
    if (end.how != ChildEnd::How::Exited) {
      kill(child, SIGKILL);
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd ready[] = {{report.read, POLLIN, 0}, {loader.read, POLLIN, 0}};
    poll(ready, 2, kPollMs);
    drain(report.read, end.report);
    drain(loader.read, loaderText);
  }
  drain(report.read, end.report);
  drain(loader.read, loaderText);
  noteWhatChildDid(end);
  if (end.how == ChildEnd::How::Interrupted) {
    end.status = interruptSignal();
  } else if (end.how == ChildEnd::How::Exited) {
    if (WIFSIGNALED(status)) {
      end.how = ChildEnd::How::Crashed;
      end.status = WTERMSIG(status);
    } else {
      end.status = WEXITSTATUS(status);
    }
  }
  const bool endedAbnormally =
      end.how == ChildEnd::How::Crashed || (end.how == ChildEnd::How::Exited && end.status > 2);
  if (endedAbnormally && !loaderText.empty()) {
    end.loader = firstLine(loaderText);
  } else if (!loaderText.empty()) {
    std::cerr << loaderText;  // the loader's warnings, for a module that loaded
  }
  return end;
}

void endSupervisedChild(int status) {
  flushStandardStreams();
  _exit(status);
}

LoaderMessages::LoaderMessages() {
  if (loaderFd < 0) return;
  std::fflush(stderr);
  savedError_ = dup(STDERR_FILENO);
  dup2(loaderFd, STDERR_FILENO);
}

LoaderMessages::~LoaderMessages() {
  if (savedError_ < 0) return;
  dup2(savedError_, STDERR_FILENO);
  close(savedError_);
}

}  // namespace semhost

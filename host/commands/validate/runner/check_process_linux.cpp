// A check in a forked child: the child loads the module, runs the check and writes its result
// line into a pipe; the parent reads until the pipe closes or the time is up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "host/commands/validate/runner/check_job.h"
#include "host/hosting/allocation_count.h"

namespace semhost {

namespace {

using Clock = std::chrono::steady_clock;

void writeAll(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// Limits for a check that gives a module values of every range: 1 GiB of address space (not
// under a sanitizer, which reserves far more), 256 MiB per file written (a write past it fails,
// the signal ignored so that the module sees the error), and the CPU time of the timeout.
void limitResources(std::uint32_t timeoutMs) {
  if constexpr (!SEMHOST_SANITIZER_ALLOCATOR) {
    const rlimit memory{rlim_t{1} << 30, rlim_t{1} << 30};
    setrlimit(RLIMIT_AS, &memory);
  }
  const rlimit fileSize{rlim_t{256} << 20, rlim_t{256} << 20};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  signal(SIGXFSZ, SIG_IGN);
  const rlim_t seconds = timeoutMs / 1000 + 1;
  const rlimit cpu{seconds, seconds};
  setrlimit(RLIMIT_CPU, &cpu);
}

[[noreturn]] void serveCheck(const CheckJob& job, int resultFd, std::uint32_t timeoutMs) {
  prepareCheckProcess();
  if (job.check->limited) limitResources(timeoutMs);
  writeAll(resultFd, resultLine(loadAndRunCheck(job)));
  _exit(0);
}

// Reads until end of file; false when the deadline came first.
bool readUntilClosed(int fd, Clock::time_point deadline, std::string& received) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd wait{fd, POLLIN, 0};
    const int ready = poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready < 0;  // a failed poll counts as closed, a timeout does not
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    received.append(chunk, static_cast<std::size_t>(n));
  }
}

int waitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string signalText(int number) {
  const char* abbreviation = sigabbrev_np(number);
  const char* description = sigdescr_np(number);
  if (abbreviation == nullptr) return "signal " + std::to_string(number);
  return std::string("SIG") + abbreviation + " (" + (description ? description : "") + ")";
}

}  // namespace

CheckResult runInCheckProcess(const CheckJob& job, std::uint32_t timeoutMs) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    return fail(std::string("cannot make a pipe for the check's process: ") + strerror(errno));
  }
  // Whatever is buffered would otherwise be written twice, by both processes.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return fail(std::string("cannot start the check's process: ") + strerror(errno));
  }
  if (child == 0) {
    close(fds[0]);
    serveCheck(job, fds[1], timeoutMs);
  }
  close(fds[1]);
  std::string received;
  const bool finished = readUntilClosed(fds[0], deadline, received);
  close(fds[0]);
  if (!finished) kill(child, SIGKILL);
  const int status = waitFor(child);
  if (!finished) return fail("timed out after " + std::to_string(timeoutMs) + " ms");
  if (WIFSIGNALED(status)) return fail("crashed with " + signalText(WTERMSIG(status)));
  if (auto result = parseResultLine(received)) return *result;
  return fail("its process exited with status " + std::to_string(WEXITSTATUS(status)) +
              " before it gave a result");
}

// Dies with semhost and leaves no core file; a fatal signal ends it as it comes (semhost installs
// no handlers when checks run in processes of their own), so that semhost sees which one.
void prepareCheckProcess() {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

}  // namespace semhost

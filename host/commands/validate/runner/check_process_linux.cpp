// A check in a supervised child (a fork): the child loads the module, runs the check and writes
// its result line into its report channel.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "host/commands/validate/runner/check_job.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"
#include "host/hosting/allocation_count.h"

namespace semhost {

namespace {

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

}  // namespace

CheckResult runInCheckProcess(const CheckJob& job, const ChildLimits& limits) {
  ChildEnd end;
  try {
    end = superviseChild(
        [&](int reportFd) {
          if (job.check->limited) limitResources(limits.totalMs);
          writeAll(reportFd, resultLine(loadAndRunCheck(job)));
          return 0;
        },
        limits);
  } catch (const UserError& e) {
    return fail(e.what());
  }
  return resultOfCheckProcess(end, limits, end.report);
}

// The supervised child is readied by superviseChild itself.
void prepareCheckProcess() {}

}  // namespace semhost

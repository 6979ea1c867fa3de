// A check in a supervised child (a fork): the child loads the module, runs the check and writes
// its result line into its report channel.
#include <unistd.h>

#include <cerrno>

#include "host/commands/validate/runner/check_job.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"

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

}  // namespace

CheckResult runInCheckProcess(const CheckJob& job, std::uint32_t timeoutMs) {
  ChildLimits limits;
  limits.totalMs = timeoutMs;
  ChildEnd end;
  try {
    end = superviseChild(
        [&](int reportFd) {
          writeAll(reportFd, resultLine(loadAndRunCheck(job)));
          return 0;
        },
        limits);
  } catch (const UserError& e) {
    return fail(e.what());
  }
  switch (end.how) {
    case ChildEnd::How::Interrupted: throw Interrupted(end.status);
    case ChildEnd::How::TimedOut:
    case ChildEnd::How::CallTimedOut:
      return fail("timed out after " + std::to_string(timeoutMs) + " ms");
    case ChildEnd::How::Crashed: return fail("crashed with " + end.crashName(true));
    case ChildEnd::How::Exited: break;
  }
  if (auto result = parseResultLine(end.report)) return *result;
  return fail("its process exited with status " + std::to_string(end.status) +
              " before it gave a result");
}

// The supervised child is readied by superviseChild itself.
void prepareCheckProcess() {}

}  // namespace semhost

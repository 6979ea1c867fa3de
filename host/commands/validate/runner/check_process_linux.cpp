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

CheckResult runInCheckProcess(const CheckJob& job, const ChildLimits& limits) {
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
  return resultOfCheckProcess(end, limits, end.report);
}

// The supervised child is readied by superviseChild itself.
void prepareCheckProcess() {}

}  // namespace semhost

// Resource limits as soft rlimits of this process.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "host/common/resource_limits.h"

namespace semhost {

namespace {

// RLIMIT_CPU counts from the start of the process, not from the call that sets it, so the time
// already taken must be added to the allowance. With 2.4 s of user and 0.3 s of system time this
// gives 2 + 0 + 1 = 3, and a cpuSeconds of 10 becomes a limit of 13.
rlim_t usedCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
  return static_cast<rlim_t>(seconds) + 1;  // the started second counts whole
}

}  // namespace

struct LimitedProcess::Saved {
  std::vector<std::pair<int, rlimit>> limits;
  void (*fileSignal)(int) = nullptr;
  // Kept apart from the pointer because SIG_DFL is itself a null pointer on Linux.
  bool fileSignalSaved = false;
};

LimitedProcess::LimitedProcess(const ResourceLimits& limits) : saved_(std::make_unique<Saved>()) {
  const auto lower = [this](int resource, rlim_t value) {
    if (value == 0) return;
    rlimit now{};
    if (getrlimit(resource, &now) != 0) return;
    rlimit lowered = now;
    lowered.rlim_cur = now.rlim_max == RLIM_INFINITY ? value : std::min(value, now.rlim_max);
    // Only a limit that was really changed is recorded, so the destructor touches no other.
    if (setrlimit(resource, &lowered) == 0) saved_->limits.emplace_back(resource, now);
  };
  lower(RLIMIT_AS, limits.memoryBytes);
  lower(RLIMIT_FSIZE, limits.fileBytes);
  if (limits.fileBytes != 0) {
    saved_->fileSignal = std::signal(SIGXFSZ, SIG_IGN);
    saved_->fileSignalSaved = true;
  }
  if (limits.cpuSeconds != 0) lower(RLIMIT_CPU, usedCpuSeconds() + limits.cpuSeconds);
  applied_ = true;
}

LimitedProcess::~LimitedProcess() {
  for (const auto& [resource, limit] : saved_->limits) setrlimit(resource, &limit);
  if (saved_->fileSignalSaved) std::signal(SIGXFSZ, saved_->fileSignal);
}

void makeLimitsFirm() {
  for (int resource : {RLIMIT_AS, RLIMIT_FSIZE, RLIMIT_CPU}) {
    rlimit now{};
    // An unlimited CPU value plus the grace second would wrap round to 0.
    if (getrlimit(resource, &now) != 0 || now.rlim_cur == RLIM_INFINITY) continue;
    const rlim_t grace = resource == RLIMIT_CPU ? 1 : 0;
    // A soft CPU limit of 13 gets a hard one of 14: SIGXCPU comes first, SIGKILL a second later.
    now.rlim_max = std::min(now.rlim_max, now.rlim_cur + grace);
    setrlimit(resource, &now);
  }
}

}  // namespace semhost

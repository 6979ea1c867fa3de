// Resource limits as the limits of a job object.
#include <windows.h>

#include "host/common/resource_limits.h"

namespace semhost {

namespace {

// 100 ns units of user time this process has taken.
LONGLONG usedUserTime() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
  return static_cast<LONGLONG>(ULARGE_INTEGER{{user.dwLowDateTime, user.dwHighDateTime}}.QuadPart);
}

bool setJobLimits(HANDLE job, const ResourceLimits& limits, DWORD flags, LONGLONG userTimeBase) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION info{};
  if (limits.memoryBytes != 0) {
    flags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    info.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryBytes);
  }
  if (limits.cpuSeconds != 0) {
    flags |= JOB_OBJECT_LIMIT_PROCESS_TIME;
    info.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart =
        userTimeBase + LONGLONG{limits.cpuSeconds} * 10000000;
  }
  info.BasicLimitInformation.LimitFlags = flags;
  return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &info, sizeof info) != 0;
}

// The job this process joined for limits of its own, or null where it could not join one.
HANDLE ownJob() {
  static const HANDLE job = [] {
    HANDLE made = CreateJobObjectA(nullptr, nullptr);
    if (made != nullptr && !AssignProcessToJobObject(made, GetCurrentProcess())) {
      CloseHandle(made);
      made = nullptr;
    }
    return made;
  }();
  return job;
}

}  // namespace

// Nothing to keep: lifting the job's limits restores the process.
struct LimitedProcess::Saved {};

LimitedProcess::LimitedProcess(const ResourceLimits& limits) {
  const HANDLE job = ownJob();
  applied_ = job != nullptr && setJobLimits(job, limits, 0, usedUserTime());
}

LimitedProcess::~LimitedProcess() {
  if (applied_) setJobLimits(ownJob(), {}, 0, 0);
}

void* limitedJob(const ResourceLimits& limits) {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (job != nullptr && !setJobLimits(job, limits, JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE, 0)) {
    const DWORD error = GetLastError();
    CloseHandle(job);
    SetLastError(error);
    return nullptr;
  }
  return job;
}

}  // namespace semhost

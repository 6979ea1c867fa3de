/*
 * Runs a command's work under supervision and turns the way its child ended into one exit status.
 * runSupervisedCommand passes the work to superviseChild, whose wait loop asks a ChildWatch at
 * each look whether the child must be stopped, while runChildWork runs the work inside the child.
 * Both processes see the crash guard's state in shared memory, so the steps that the verdict
 * counts and the words in the final message come from the child.
 */
#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

#include "host/common/crash_guard.h"
#include "host/common/supervised_child.h"

namespace semhost {

namespace {

// What the user did, as the one line names it.
const char* interruptName(int signal) {
#if defined(_WIN32)
  return signal == SIGINT ? "Ctrl-C" : "Ctrl-Break";
#else
  return signal == SIGINT ? "SIGINT" : "SIGTERM";
#endif
}

}  // namespace

ChildWatch::ChildWatch(const ChildLimits& limits)
    : limits_(limits), started_(Clock::now()), lastStep_(started_), steps_(CrashGuard::steps()) {}

// Changes the watch as well as reading it, so it must be called regularly: a step is timed from
// the look that noticed it. With callMs 1000, a step noticed at 40 ms and followed by no other
// ends the child at the first look from 1040 ms on.
ChildEnd::How ChildWatch::verdict() {
  const auto passed = [](Clock::time_point since, std::uint32_t ms) {
    return ms != 0 && Clock::now() - since >= std::chrono::milliseconds(ms);
  };
  if (interruptSignal() != 0) return ChildEnd::How::Interrupted;
  if (passed(started_, limits_.totalMs)) return ChildEnd::How::TimedOut;
  if (CrashGuard::steps() != steps_ || CrashGuard::betweenCalls()) {
    // Must precede the update of steps_, which would hide the new step and leave the call limit
    // unstarted.
    stepped_ = stepped_ || CrashGuard::steps() != steps_;
    steps_ = CrashGuard::steps();
    lastStep_ = Clock::now();
  } else if (stepped_ && passed(lastStep_, limits_.callMs)) {
    return ChildEnd::How::CallTimedOut;
  }
  return ChildEnd::How::Exited;
}

void noteWhatChildDid(ChildEnd& end) {
  end.doing = CrashGuard::doing();
  end.call = CrashGuard::call();
  end.callDetail = CrashGuard::callDetail();
}

int runChildWork(const std::function<int(int)>& work, int reportFd) {
  int status = 1;
  try {
    status = work(reportFd);
  } catch (const std::exception& e) {
    std::cerr << "semhost: " << e.what() << '\n';
    status = 2;
  }
  // The Linux child leaves through _exit, which drops whatever is still buffered.
  flushStandardStreams();
  return status;
}

void flushStandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
}

int reportInterrupted(int signal) {
  std::cerr << "semhost: " << interruptName(signal)
            << ": the run was cancelled; no output was written and the module was not closed\n";
  // SIGINT (2) gives 130, SIGTERM (15) gives 143.
  return 128 + signal;
}

int runSupervisedCommand(const std::function<int()>& work, std::uint32_t callTimeoutMs) {
  ChildLimits limits;
  limits.callMs = callTimeoutMs;
  const ChildEnd end = superviseChild([&](int) { return work(); }, limits);
  const std::string loader = end.loader.empty() ? "" : ": the loader said \"" + end.loader + "\"";
  switch (end.how) {
    case ChildEnd::How::Exited:
      // The work's own statuses end at 2; a higher one is reported as an abnormal end.
      if (end.status <= 2) return end.status;
      std::cerr << "semhost: the module's process ended with status " << end.status << ' '
                << end.doing << loader << "; no output was written\n";
      return CrashGuard::kExitStatus;
    case ChildEnd::How::Crashed:
      std::cerr << "semhost: the module crashed (" << end.crashName(false) << ") " << end.doing
                << loader << "; no output was written\n";
      return CrashGuard::kExitStatus;
    case ChildEnd::How::CallTimedOut:
    // Cannot arise here, since totalMs was left at 0.
    case ChildEnd::How::TimedOut:
      std::cerr << "semhost: the module's call did not return within " << callTimeoutMs
                << " ms (--call-timeout-ms) " << end.doing
                << "; its process was killed and no output was written\n";
      return CrashGuard::kExitStatus;
    case ChildEnd::How::Interrupted: return reportInterrupted(end.status);
  }
  return CrashGuard::kExitStatus;
}

}  // namespace semhost

#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "host/common/resource_limits.h"

namespace semhost {

// How long a supervised child may take (0 is no limit), and what it may use.
struct ChildLimits {
  std::uint32_t totalMs = 0;  // the whole child
  std::uint32_t callMs = 0;   // one step the crash guard is told of (a call into the module)
  ResourceLimits resources;   // from the child's start, before it runs any module code
};

// How a supervised child ended.
struct ChildEnd {
  enum class How { Exited, Crashed, TimedOut, CallTimedOut, Interrupted } how = How::Exited;
  int status = 0;          // Exited: the exit status; Crashed: the signal or exception code;
                           // Interrupted: the signal that asked to stop
  std::string report;      // what the child wrote to its report channel
  std::string doing;       // what the child was doing at its end, as the crash guard was told
  std::string call;        // the call into the module it was in or last made ("the process entry")
  std::string callDetail;  // what that call was given ("1024 samples at offset 100"), or ""
  std::string loader;      // the first line the loader wrote, if the child ended abnormally (Linux)
  // "SIGSEGV", or with `described` "SIGSEGV (Segmentation fault)"; on Windows "access
  // violation", or "exception 0xC0000005 (access violation)".
  std::string crashName(bool described) const;
};

// Runs `work` in a child process: a fork on Linux; on Windows a second semhost with this one's
// command line (superviseSecondSemhost), whose superviseChild runs `work`. Module code runs only
// there, so that nothing it does can reach the files and the exit status of this process. The
// child dies with this process (on Windows through a job object, killed when this process's
// handle to it closes), is held to `limits.resources`, leaves no core file, ignores SIGINT and
// SIGTERM (this process answers them once it has called catchInterrupts), and writes its result
// to `reportFd`, which this process reads. Waits until the child ends, a limit passes (the
// child is killed) or an interrupt comes (the child is killed at once).
ChildEnd superviseChild(const std::function<int(int reportFd)>& work, const ChildLimits& limits);

// Thrown where a run of several children (validate's checks) learns of SIGINT or SIGTERM: the
// run unwinds, removing its temporary files, and semhost exits with 128 + `signal`.
struct Interrupted {
  int signal;
};

// The one line and the exit status of a run that SIGINT or SIGTERM cancelled.
int reportInterrupted(int signal);

// A command's work in a supervised child, its end turned into semhost's exit status: the
// child's own status (0, 1, 2), or one line on standard error and 3 for a crash, an end inside
// the system loader or a call that passed `callTimeoutMs`, or 128 + the signal for an interrupt.
int runSupervisedCommand(const std::function<int()>& work, std::uint32_t callTimeoutMs);

// In a supervised child, inside a call from the module: ends the child at once with `status`, the
// standard streams flushed, so that the module runs no more code (no exit handlers, no unloading)
// and never sees an answer to what it asked.
[[noreturn]] void endSupervisedChild(int status);

// Writes out what the standard streams hold, before a child starts (which would write it twice)
// or ends.
void flushStandardStreams();

// Fills in `end` what the crash guard of the child that ended was last told.
void noteWhatChildDid(ChildEnd& end);

// Decides, at each look at a running child, whether it must be stopped: an interrupt came, the
// whole limit passed, or the crash guard was told of no step for the call limit while the child
// was not in host work between calls. The call limit counts from the child's first step: before
// it the child runs only semhost's own start-up.
class ChildWatch {
 public:
  explicit ChildWatch(const ChildLimits& limits);
  // How the child must end now, or How::Exited while it may go on.
  ChildEnd::How verdict();

 private:
  using Clock = std::chrono::steady_clock;
  ChildLimits limits_;
  Clock::time_point started_, lastStep_;
  std::uint64_t steps_;
  bool stepped_ = false;
};

// What a supervised child runs on either system: `work`, an exception out of it said in one line
// (status 2), the standard streams flushed. Answers the status the child exits with.
int runChildWork(const std::function<int(int reportFd)>& work, int reportFd);

#if defined(_WIN32)
// The path of this semhost's program, and a second semhost with `arguments` (each quoted as the
// C runtime splits them) supervised as superviseChild supervises one: validate's checks start
// theirs so.
std::string semhostProgram();
std::string quotedArgument(const std::string& argument);
ChildEnd superviseSecondSemhost(const std::string& arguments, const ChildLimits& limits);
// Readies a second semhost: no dialog for a crash or a missing file, the crash's exception code
// as its exit status, Ctrl-C and Ctrl-Break left to the supervisor, and the crash guard's state
// shared with it, by which it times each call into the module.
void prepareSecondSemhost();

// In the second semhost of a supervised child: the handle of the output file at `path` (as
// given) that the supervisor made and handed down, or -1.
std::intptr_t inheritedOutput(const std::string& path);
#endif

// While one lives in a supervised child, what the system loader writes to standard error goes
// to the supervisor, which reports it in its one line if the loader ends the process.
class LoaderMessages {
 public:
  LoaderMessages();
  ~LoaderMessages();
  LoaderMessages(const LoaderMessages&) = delete;
  LoaderMessages& operator=(const LoaderMessages&) = delete;

 private:
  int savedError_ = -1;
};

}  // namespace semhost

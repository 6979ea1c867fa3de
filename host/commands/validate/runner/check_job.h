#pragma once

// semhost validate's runner, host/commands/validate/runner/: a check run as a job (check_job) in
// a child process of its own (check_process_linux, check_process_windows), and the report of its
// crash (crash_report).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/validate/checks/check.h"
#include "host/common/supervised_child.h"
#include "host/hosting/module_info.h"

namespace semhost {

// One check to run once, with everything the process that runs it needs to load the module and
// set up the check's context.
struct CheckJob {
  const Check* check = nullptr;
  std::string modulePath;
  std::int32_t moduleIndex = 0;
  std::uint64_t seed = 0;
  std::string workDirectory;  // the check's own; its scratch files go in scratchDirectory()
  std::uint32_t strictness = 2;
  std::vector<std::int32_t> blockSizes;
  std::vector<double> sampleRates;
  bool bitExact = false;
  // Write the calls of the check in this format, line by line as they happen, to traceFile()
  // (or standard error).
  std::optional<TraceFormat> trace = std::nullopt;
  bool traceToStandardError = false;
  // Before the check, write the library's module types to typesFile() (see readModuleTypes).
  bool surveyTypes = false;

  std::string scratchDirectory() const { return workDirectory + "/files"; }
  std::string resultFile() const { return workDirectory + "/result"; }
  std::string trailFile() const { return workDirectory + "/trail"; }
  std::string traceFile() const { return workDirectory + "/trace"; }
  std::string typesFile() const { return workDirectory + "/types"; }
};

// The module types a job with surveyTypes found; empty when its process wrote none (it died
// asking, or the library did not load).
std::vector<ModuleType> readModuleTypes(const CheckJob& job);

// Runs the job's check on an already loaded library, turning an exception that comes out of the
// check (the module's or semhost's) into a FAIL.
CheckResult runCheck(const CheckJob& job, ModuleLibrary& library);

// Loads the module, then runs the check: what the process of one check does. A module that does
// not load fails the check with the loader's reason.
CheckResult loadAndRunCheck(const CheckJob& job);

// Runs the check in a supervised child (supervised_child) that loads the module itself, within
// `limits`: a crash (naming the signal or exception), a call into the module that outlasts the
// call limit (naming the call) or a check that outlasts the whole limit fails this check only;
// SIGINT or SIGTERM kill it and throw Interrupted. Linux forks; Windows starts a second semhost
// (see runAsCheckProcess).
CheckResult runInCheckProcess(const CheckJob& job, const ChildLimits& limits);

// The result of a check from how its supervised child ended and the result line it left; throws
// Interrupted when SIGINT or SIGTERM ended it.
CheckResult resultOfCheckProcess(const ChildEnd& end, const ChildLimits& limits,
                                 const std::string& line);

// The second semhost that Windows' runInCheckProcess starts: runs the job's check and writes
// its result line to job.resultFile(). Answers the exit status.
int runAsCheckProcess(const CheckJob& job);

// Readies the process of one check: a crash must end it at once with the signal or exception
// for semhost to name, with no dialog, debugger or core file.
void prepareCheckProcess();

// One line carrying a result from the check's process to semhost: the verdict word, a space and
// the reason (line ends in it made spaces); and back. Nothing for a line that is no result.
std::string resultLine(const CheckResult& result);
std::optional<CheckResult> parseResultLine(const std::string& line);

// "PASS", "FAIL", "SKIP", "WARN".
const char* verdictWord(CheckResult::Verdict verdict);

}  // namespace semhost

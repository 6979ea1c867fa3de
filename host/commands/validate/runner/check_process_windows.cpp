// A check in a second semhost: started with the run's options, --only the check and
// --child-dir its work directory, it loads the module, runs the check and writes the result
// line into the work directory; this semhost waits for it at most the timeout.
#include <windows.h>

#include <fstream>
#include <iterator>

#include "host/commands/validate/runner/check_job.h"
#include "host/commands/validate/validate_options.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"

namespace semhost {

namespace {

// Spells the job out as arguments that the second semhost's option parser reads back into the same
// values, so each value has to be in the form and range that parser takes. Its child branch
// rebuilds the job from these options alone: a new CheckJob field that a check depends on must be
// passed here too, or the check runs there with the default.
std::string commandArguments(const CheckJob& job, const ChildLimits& limits) {
  std::vector<std::string> arguments = {"validate",
                                        job.modulePath,
                                        "--module",
                                        std::to_string(job.moduleIndex),
                                        "--only",
                                        job.check->name,
                                        "--seed",
                                        std::to_string(job.seed),
                                        "--strictness",
                                        std::to_string(job.strictness),
                                        "--block-sizes",
                                        blockSizesText(job.blockSizes),
                                        "--sample-rates",
                                        sampleRatesText(job.sampleRates),
                                        "--timeout-ms",
                                        std::to_string(limits.totalMs),
                                        "--call-timeout-ms",
                                        std::to_string(limits.callMs),
                                        "--child-dir",
                                        job.workDirectory};
  if (job.bitExact) arguments.push_back("--bit-exact");
  if (job.surveyTypes) arguments.push_back("--child-survey");
  if (job.trace) {
    // A file trace names the file in the work directory, not the path the user gave; placeTrace
    // copies it there once the check has ended.
    arguments.insert(arguments.end(),
                     {"--trace", job.traceToStandardError ? "-" : job.traceFile(), "--trace-format",
                      *job.trace == TraceFormat::Json ? "json" : "text"});
  }
  std::string line;
  for (const auto& argument : arguments)
    line += (line.empty() ? "" : " ") + quotedArgument(argument);
  return line;
}

// A missing or unreadable file gives an empty string, not an exception, so a process that died
// before writing its result still reaches resultOfCheckProcess.
std::string readResult(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void prepareCheckProcess() { prepareSecondSemhost(); }

CheckResult runInCheckProcess(const CheckJob& job, const ChildLimits& limits) {
  ChildEnd end;
  try {
    end = superviseSecondSemhost(commandArguments(job, limits), limits);
  } catch (const UserError& e) {
    // A UserError raised while starting or supervising fails this one check, so the run goes on to
    // its other checks and its reports.
    return fail(e.what());
  }
  // The result is read only after supervision has returned; read earlier, the file could be absent
  // or half written.
  return resultOfCheckProcess(end, limits, readResult(job.resultFile()));
}

}  // namespace semhost

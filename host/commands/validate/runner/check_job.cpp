/*
 * Runs one check and carries its result back as a single line of text. In the check's process,
 * loadAndRunCheck loads the module and runCheck builds the context, runs the check and turns
 * exceptions into failures; resultLine then encodes the outcome. On the supervising side,
 * resultOfCheckProcess weighs how the child ended before it reads that line with parseResultLine.
 * Module types, the trail and a trace not meant for standard error go through files in the job's
 * work directory.
 */
#include "host/commands/validate/runner/check_job.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

namespace semhost {

namespace {

// "the process entry did not return within 2000 ms (1024 samples at offset 100)", or for a
// hang outside any call (the system loader) what the run was doing.
std::string callTimedOut(const ChildEnd& end, std::uint32_t callMs) {
  const std::string within = " within " + std::to_string(callMs) + " ms";
  if (end.call.empty()) return "the module did not return" + within + " " + end.doing;
  return end.call + " did not return" + within +
         (end.callDetail.empty() ? "" : " (" + end.callDetail + ")");
}

// The types go in a file of their own, whatever the check then does; should asking crash or
// hang, the trail names the survey.
void writeModuleTypes(const CheckJob& job, ModuleLibrary& library) {
  // The stream is a temporary, closed at the end of the statement, so the trail is written before
  // moduleTypes asks the module. It is removed only after the types are written, so a crash in
  // between leaves it behind.
  std::ofstream(job.trailFile(), std::ios::binary)
      << "while semhost asked getModuleProperties for the library's module types";
  nlohmann::json types = nlohmann::json::array();
  for (const ModuleType& type : moduleTypes(library)) {
    types.push_back({{"index", type.index},
                     {"name", type.name},
                     {"identifier", type.identifier},
                     {"version", type.version}});
  }
  // The strings may hold bytes that are not valid UTF-8; the replace handler substitutes them
  // where dump would otherwise throw.
  std::ofstream(job.typesFile(), std::ios::binary)
      << types.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::filesystem::remove(job.trailFile());
}

// Lines reach the file as they are written, so that the calls up to a crash or a hang are kept.
class TraceFile {
 public:
  // When no trace is asked for, or its file cannot be opened, file_ is null, trace_ stays empty
  // and the check runs untraced. The callback holds `this`, so a copied or moved object would
  // break it.
  explicit TraceFile(const CheckJob& job) : file_(open(job)), owned_(!job.traceToStandardError) {
    if (file_ != nullptr) {
      trace_.emplace(*job.trace, [this](const std::string& line) {
        std::fputs(line.c_str(), file_);
        std::fflush(file_);
      });
    }
  }
  ~TraceFile() {
    if (file_ != nullptr && owned_) std::fclose(file_);
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  Trace* trace() { return trace_ ? &*trace_ : nullptr; }

 private:
  static std::FILE* open(const CheckJob& job) {
    if (!job.trace) return nullptr;
    return job.traceToStandardError ? stderr : std::fopen(job.traceFile().c_str(), "wb");
  }

  std::FILE* file_;
  bool owned_;
  std::optional<Trace> trace_;
};

}  // namespace

std::vector<ModuleType> readModuleTypes(const CheckJob& job) {
  std::ifstream in(job.typesFile(), std::ios::binary);
  // With exceptions off, absent or broken JSON gives a discarded value, which is no array, so the
  // answer is an empty list.
  const auto types = nlohmann::json::parse(in, nullptr, false);
  std::vector<ModuleType> read;
  if (!types.is_array()) return read;
  for (const auto& type : types) {
    read.push_back({type.value("index", 0), type.value("name", ""), type.value("identifier", ""),
                    type.value("version", 0)});
  }
  return read;
}

CheckResult runCheck(const CheckJob& job, ModuleLibrary& library) {
  if (job.surveyTypes) writeModuleTypes(job, library);
  std::error_code error;
  std::filesystem::create_directories(job.scratchDirectory(), error);
  if (error) return fail("cannot make the scratch directory " + job.scratchDirectory());
  CheckContext context{library,
                       job.moduleIndex,
                       job.seed,
                       job.scratchDirectory(),
                       static_cast<int>(job.strictness),
                       job.blockSizes,
                       job.sampleRates,
                       job.bitExact,
                       job.trailFile()};
  TraceFile traceFile(job);
  context.trace = traceFile.trace();
  try {
    return job.check->run(context);
  } catch (const CheckFailure& e) {
    return fail(e.what());
  } catch (const std::exception& e) {
    return fail(std::string("the check stopped with an exception: ") + e.what());
  } catch (...) {
    return fail("the check stopped with an exception that is no std::exception");
  }
}

CheckResult loadAndRunCheck(const CheckJob& job) {
  std::string error;
  auto library = ModuleLibrary::load(job.modulePath, error);
  if (library == nullptr) return fail("the module does not load: " + error);
  return runCheck(job, *library);
}

int runAsCheckProcess(const CheckJob& job) {
  prepareCheckProcess();
  const std::string line = resultLine(loadAndRunCheck(job));
  std::ofstream out(job.resultFile(), std::ios::binary | std::ios::trunc);
  out << line;
  // A result that could not be written must not exit with 0, as resultOfCheckProcess accepts a
  // line only together with status 0.
  return out.flush() ? 0 : 1;
}

CheckResult resultOfCheckProcess(const ChildEnd& end, const ChildLimits& limits,
                                 const std::string& line) {
  switch (end.how) {
    case ChildEnd::How::Interrupted: throw Interrupted{end.status};
    case ChildEnd::How::TimedOut:
      return fail("timed out after " + std::to_string(limits.totalMs) + " ms");
    case ChildEnd::How::CallTimedOut: return fail(callTimedOut(end, limits.callMs));
    case ChildEnd::How::Crashed: return fail("crashed with " + end.crashName(true));
    case ChildEnd::How::Exited: break;
  }
  // A well-formed line is not enough: a process that reports PASS and then exits with status 3
  // still fails.
  if (auto result = parseResultLine(line); result && end.status == 0) return *result;
  return fail("its process exited with status " + std::to_string(end.status) +
              " before it gave a result");
}

const char* verdictWord(CheckResult::Verdict verdict) {
  switch (verdict) {
    case CheckResult::Verdict::Pass: return "PASS";
    case CheckResult::Verdict::Fail: return "FAIL";
    case CheckResult::Verdict::Skip: return "SKIP";
    case CheckResult::Verdict::Warn: return "WARN";
  }
  return "";
}

std::string resultLine(const CheckResult& result) {
  std::string reason = result.reason;
  // Each line-end character becomes one space, so the newline added below is the only one in the
  // line.
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return std::string(verdictWord(result.verdict)) + " " + reason + "\n";
}

std::optional<CheckResult> parseResultLine(const std::string& line) {
  // The shortest result has six characters: a four-letter word, a space and the newline, with an
  // empty reason. Requiring the final newline turns away a line that was cut short.
  if (line.size() < 6 || line[4] != ' ' || line.back() != '\n') return std::nullopt;
  const std::string word = line.substr(0, 4);
  for (auto verdict : {CheckResult::Verdict::Pass, CheckResult::Verdict::Fail,
                       CheckResult::Verdict::Skip, CheckResult::Verdict::Warn}) {
    if (word == verdictWord(verdict)) {
      // Drops the five leading characters and the newline: "FAIL bad\n" has 9 characters, so 9 - 6
      // = 3 are taken from position 5, giving "bad".
      return CheckResult{verdict, line.substr(5, line.size() - 6)};
    }
  }
  return std::nullopt;
}

}  // namespace semhost

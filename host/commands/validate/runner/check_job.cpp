#include "host/commands/validate/runner/check_job.h"

#include <exception>
#include <filesystem>
#include <fstream>

namespace semhost {

CheckResult runCheck(const CheckJob& job, ModuleLibrary& library) {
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
  return out.flush() ? 0 : 1;
}

CheckResult resultOfCheckProcess(const ChildEnd& end, std::uint32_t timeoutMs,
                                 const std::string& line) {
  switch (end.how) {
    case ChildEnd::How::Interrupted: throw Interrupted{end.status};
    case ChildEnd::How::TimedOut:
    case ChildEnd::How::CallTimedOut:
      return fail("timed out after " + std::to_string(timeoutMs) + " ms");
    case ChildEnd::How::Crashed: return fail("crashed with " + end.crashName(true));
    case ChildEnd::How::Exited: break;
  }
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
  for (char& c : reason) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return std::string(verdictWord(result.verdict)) + " " + reason + "\n";
}

std::optional<CheckResult> parseResultLine(const std::string& line) {
  if (line.size() < 6 || line[4] != ' ' || line.back() != '\n') return std::nullopt;
  const std::string word = line.substr(0, 4);
  for (auto verdict : {CheckResult::Verdict::Pass, CheckResult::Verdict::Fail,
                       CheckResult::Verdict::Skip, CheckResult::Verdict::Warn}) {
    if (word == verdictWord(verdict)) {
      return CheckResult{verdict, line.substr(5, line.size() - 6)};
    }
  }
  return std::nullopt;
}

}  // namespace semhost

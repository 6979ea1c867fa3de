#include "host/commands/validate/validate_command.h"

#include "host/loading/module_library.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/commands/validate/runner/check_job.h"
#include "host/commands/validate/runner/crash_report.h"
#include "host/commands/validate/validate_reports.h"
#include "host/common/output_file.h"
#include "host/common/temp_directory.h"
#include "host/common/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

const std::vector<Check>& allChecks() {
  static const std::vector<Check> checks = [] {
    std::vector<Check> all;
    for (auto group : {&libraryChecks, &hostRecordChecks, &pinChecks, &lifecycleChecks,
                       &blockChecks, &outputChecks, &allocationChecks, &speedChecks, &stormChecks,
                       &requestChecks, &dataFileChecks}) {
      for (const Check& check : group()) all.push_back(check);
    }
    return all;
  }();
  return checks;
}

namespace {

constexpr const char* kLoadCheck = "library-loads";
constexpr std::uint64_t kSeedRange = 1000000000000ull;  // seeds of at most 12 digits

std::uint64_t freshSeed() {
  std::random_device device;
  const auto now = std::chrono::system_clock::now().time_since_epoch().count();
  return (std::uint64_t{device()} << 32 ^ static_cast<std::uint64_t>(now)) % kSeedRange;
}

std::uint64_t nextSeed(std::uint64_t seed) { return SplitMix64(seed).next() % kSeedRange; }

std::string checkNames() {
  std::string names;
  for (const Check& check : allChecks())
    names += (names.empty() ? "" : ", ") + std::string(check.name);
  return names;
}

bool named(const Check& check, const std::string& name) {
  return name == check.name || (check.formerName != nullptr && name == check.formerName);
}

const Check& findCheck(const std::string& name) {
  for (const Check& check : allChecks()) {
    if (named(check, name)) return check;
  }
  throw UserError("there is no check \"" + name + "\"; the checks are " + checkNames());
}

bool contains(const std::vector<std::string>& names, const Check& check) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return named(check, name); });
}

// The checks to run, in running order: those of --only (whatever their strictness) or else
// those the strictness runs, less those of --skip.
std::vector<const Check*> selectChecks(const ValidateOptions& options) {
  for (const auto* names : {&options.only, &options.skip}) {
    for (const std::string& name : *names) findCheck(name);
  }
  std::vector<const Check*> selected;
  for (const Check& check : allChecks()) {
    const bool chosen = options.only.empty()
                            ? check.strictness <= static_cast<int>(options.strictness)
                            : contains(options.only, check);
    if (chosen && !contains(options.skip, check)) selected.push_back(&check);
  }
  if (selected.empty()) throw UserError("no check is left to run");
  return selected;
}

void printList(std::ostream& out) {
  std::size_t width = 0;
  for (const Check& check : allChecks()) width = std::max(width, std::string(check.name).size());
  out << "Checks in running order, each with the lowest --strictness that runs it:\n";
  for (const Check& check : allChecks()) {
    out << "  " << check.name << std::string(width + 2 - std::string(check.name).size(), ' ')
        << check.strictness << "  " << check.summary << '\n';
  }
}

// A report or a trace file needs a directory to go into. They are outputs as apply's are, but
// replaced when they exist (a CI run writes them afresh each time): none may be another, nor the
// module.
void checkReportPaths(const ValidateOptions& options) {
  const std::string traceFile = options.trace.path == "-" ? "" : options.trace.path;
  for (const auto& [option, path] : {std::pair{"--report", options.reportPath},
                                     {"--junit", options.junitPath},
                                     {"--trace", traceFile}}) {
    if (path.empty()) continue;
    std::error_code error;
    const fs::path directory = fs::path(path).parent_path();
    if (!directory.empty() && !fs::is_directory(directory, error)) {
      throw UserError(std::string(option) + " " + path + ": there is no directory " +
                      directory.string());
    }
    if (fs::is_directory(path, error)) {
      throw UserError(std::string(option) + " " + path + " is a directory");
    }
  }
  std::vector<std::string> outputs;
  for (const std::string& path : {options.reportPath, options.junitPath, traceFile}) {
    if (!path.empty()) outputs.push_back(path);
  }
  checkOutputPaths(outputs, /*force=*/true, {options.modulePath});
}

// A check's process that died left its last step in the trail file: the reason names it.
CheckResult withTrail(const CheckJob& job, CheckResult result) {
  std::ifstream in(job.trailFile(), std::ios::binary);
  std::string trail((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  trail.erase(trail.find_last_not_of(' ') + 1);  // a shorter trail is padded over a longer one
  if (!trail.empty()) result.reason += "; " + trail;
  return result;
}

// Runs checks in processes of their own, or all in this process with the module loaded once.
class CheckRunner {
 public:
  explicit CheckRunner(const ValidateOptions& options) : options_(options) {}
  const ValidateOptions& options() const { return options_; }

  CheckResult run(const CheckJob& job) {
    if (!options_.inProcess) {
      return withTrail(job, runInCheckProcess(job, checkLimits(options_, *job.check)));
    }
    if (!loadTried_) {
      library_ = ModuleLibrary::load(job.modulePath, loadError_);
      loadTried_ = true;
    }
    if (library_ == nullptr) return fail("the module does not load: " + loadError_);
    installCrashReport(job.seed);
    setRunningCheck(job.check->name);
    std::optional<LimitedProcess> limited;
    if (job.check->limited) limited.emplace(resourceLimits(options_));
    CheckResult result = runCheck(job, *library_);
    if (limited && !limited->applied()) {
      result.reason += "; run without its limits: this process could not join a job object";
    }
    return result;
  }

 private:
  const ValidateOptions& options_;
  bool loadTried_ = false;
  std::unique_ptr<ModuleLibrary> library_;
  std::string loadError_;
};

void printHeader(const ValidateOptions& options, std::size_t checks, std::ostream& out) {
  out << "semhost validate " << options.modulePath << ": " << checks
      << (checks == 1 ? " check" : " checks") << " at strictness " << options.strictness << ", ";
  if (options.inProcess) {
    out << "all in this process\n";
  } else {
    out << "each in its own process (timeout " << options.timeoutMs << " ms";
    if (options.callTimeoutMs != 0) out << ", " << options.callTimeoutMs << " ms per call";
    out << ")\n";
  }
}

void printRoundHeader(const ValidateOptions& options, std::uint32_t round, std::uint64_t seed,
                      std::ostream& out) {
  if (options.repeat > 1) out << "round " << round << " of " << options.repeat << ", ";
  out << "seed " << seed << " (repeat with --seed " << seed << ")\n";
}

void writeReports(const ValidateOptions& options, const ValidateRun& run) {
  if (!options.reportPath.empty()) writeFileAtomically(options.reportPath, reportJson(run));
  if (!options.junitPath.empty()) writeFileAtomically(options.junitPath, reportJunit(run));
}

CheckJob jobFor(const ValidateOptions& options, const Check& check, std::int32_t moduleIndex,
                std::uint64_t seed, const std::string& workDirectory) {
  CheckJob job{&check,          options.modulePath, moduleIndex,        seed,
               workDirectory,   options.strictness, options.blockSizes, options.sampleRates,
               options.bitExact};
  if (!options.trace.path.empty()) {
    job.trace = options.trace.json ? TraceFormat::Json : TraceFormat::Text;
    job.traceToStandardError = options.trace.path == "-";
  }
  return job;
}

int runOneCheckAsChild(const ValidateOptions& options) {
  if (options.only.size() != 1) throw UserError("--child-dir runs the one check --only names");
  CheckJob job = jobFor(options, findCheck(options.only.front()), options.moduleIndex.value_or(0),
                        options.seed.value_or(0), options.childDirectory);
  job.surveyTypes = options.surveyTypes;
  return runAsCheckProcess(job);
}

// A trace follows one run of one check, so that its lines are that check's calls alone.
void checkTraceChoice(const ValidateOptions& options, const std::vector<const Check*>& checks) {
  if (options.trace.path.empty()) return;
  if (options.only.empty() || checks.size() != 1) {
    throw UserError("--trace follows one check: name it alone with --only (this run has " +
                    std::to_string(checks.size()) + " checks)");
  }
  if (options.repeat != 1) throw UserError("--trace follows one round: it takes no --repeat");
}

// A file trace is written in the check's work directory as the calls happen (so that a crash
// keeps them) and put in place once the check ended, whatever its end.
void placeTrace(const ValidateOptions& options, const CheckJob& job) {
  if (!job.trace || job.traceToStandardError) return;
  std::ifstream in(job.traceFile(), std::ios::binary);
  writeFileAtomically(options.trace.path, std::string((std::istreambuf_iterator<char>(in)),
                                                      std::istreambuf_iterator<char>()));
}

// The module types the run validates, each with what the library said of it.
struct TypePlan {
  std::vector<ModuleType> types;
  bool several = false;  // the library has more than one: each type's results get a header
};

// Every type of the library (type 0 when the library named none), or the one --module or a
// trace picks. The types are asked for in the process of the first library-loads, which runs
// unseen when it was not chosen.
class TypeSurvey {
 public:
  explicit TypeSurvey(const ValidateOptions& options) : options_(options) {}

  bool wanted() const { return !plan_ && !options_.moduleIndex && options_.trace.path.empty(); }

  void found(std::vector<ModuleType> types) {
    plan_.emplace();
    plan_->several = types.size() > 1;
    plan_->types = std::move(types);
  }

  const TypePlan& plan() {
    if (!plan_ || plan_->types.empty()) {
      plan_.emplace();
      plan_->types.push_back({options_.moduleIndex.value_or(0), "", "", 0});
    }
    return *plan_;
  }

 private:
  const ValidateOptions& options_;
  std::optional<TypePlan> plan_;
};

void printTypeHeader(const ModuleType& type, std::size_t types, std::ostream& out) {
  out << "module type " << type.index << " of " << types << ", \"" << type.name << "\" ("
      << type.identifier << "):\n";
}

// Runs every check once with the round's seed, printing each result as it comes: those that
// judge the whole library once, then the others for each module type in turn. After a
// library-loads that failed, the others are skipped: each would fail alike.
class Round {
 public:
  Round(std::uint32_t round, std::uint64_t seed, const std::string& scratch, CheckRunner& runner,
        TypeSurvey& survey, ValidateRun& run, std::ostream& out)
      : round_(round),
        seed_(seed),
        scratch_(scratch),
        runner_(runner),
        survey_(survey),
        run_(run),
        out_(out) {}

  void runAll(const std::vector<const Check*>& checks) {
    for (const Check* check : checks) {
      if (check->wholeLibrary) record(*check, std::nullopt, runJob(*check, 0));
    }
    const bool perType = std::any_of(checks.begin(), checks.end(),
                                     [](const Check* check) { return !check->wholeLibrary; });
    if (!perType) return;
    if (survey_.wanted()) surveyUnseen();
    const TypePlan& plan = survey_.plan();
    for (const ModuleType& type : plan.types) {
      if (plan.several) printTypeHeader(type, plan.types.size(), out_);
      for (const Check* check : checks) {
        if (!check->wholeLibrary) record(*check, type.index, runJob(*check, type.index));
      }
    }
  }

 private:
  CheckJob nextJob(const Check& check, std::int32_t moduleIndex) {
    const std::string directory = scratch_ + "/" + std::to_string(jobs_++);
    CheckJob job = jobFor(runner_.options(), check, moduleIndex, seed_, directory);
    job.surveyTypes = survey_.wanted() && check.name == std::string(kLoadCheck);
    std::error_code error;
    fs::create_directories(job.workDirectory, error);
    return job;
  }

  std::pair<CheckResult, double> runJob(const Check& check, std::int32_t moduleIndex) {
    const CheckJob job = nextJob(check, moduleIndex);
    const auto start = std::chrono::steady_clock::now();
    const CheckResult result =
        loads_ ? runner_.run(job) : skip("the module did not load (see library-loads)");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (job.surveyTypes) survey_.found(readModuleTypes(job));
    if (loads_) placeTrace(runner_.options(), job);
    if (check.name == std::string(kLoadCheck))
      loads_ = result.verdict != CheckResult::Verdict::Fail;
    return {result, took.count()};
  }

  void surveyUnseen() {
    const CheckJob job = nextJob(findCheck(kLoadCheck), 0);
    runner_.run(job);
    survey_.found(readModuleTypes(job));
  }

  void record(const Check& check, std::optional<std::int32_t> moduleIndex,
              const std::pair<CheckResult, double>& ran) {
    const auto& [result, seconds] = ran;
    out_ << verdictWord(result.verdict) << "  " << check.name << ": " << result.reason << '\n';
    out_.flush();
    run_.records.push_back({check.name, result, round_, seed_, seconds, moduleIndex});
  }

  std::uint32_t round_;
  std::uint64_t seed_;
  const std::string& scratch_;
  CheckRunner& runner_;
  TypeSurvey& survey_;
  ValidateRun& run_;
  std::ostream& out_;
  bool loads_ = true;
  std::size_t jobs_ = 0;
};

}  // namespace

int runValidate(const ValidateOptions& options, std::ostream& out) {
  if (options.list) {
    printList(out);
    return 0;
  }
  if (!options.childDirectory.empty()) return runOneCheckAsChild(options);
  if (options.modulePath.empty()) throw UserError("validate needs a MODULE (or --list)");
  // A file that is no module of this build is the user's to fix, not a check that fails; one that
  // is but does not load (or crashes loading) fails library-loads.
  if (const std::string why = unloadableBecause(options.modulePath); !why.empty()) {
    throw UserError(why);
  }
  const std::vector<const Check*> checks = selectChecks(options);
  checkTraceChoice(options, checks);
  checkReportPaths(options);
  TempDirectory scratch("semhost-validate-");
  ValidateRun run{options.modulePath,
                  options.strictness,
                  !options.inProcess,
                  options.timeoutMs,
                  options.callTimeoutMs,
                  options.repeat,
                  {}};
  CheckRunner runner(options);
  TypeSurvey survey(options);
  printHeader(options, checks.size(), out);
  std::uint64_t seed = options.seed.value_or(freshSeed());
  for (std::uint32_t round = 1; round <= options.repeat; ++round, seed = nextSeed(seed)) {
    printRoundHeader(options, round, seed, out);
    const std::string roundScratch = scratch.path() + "/" + std::to_string(round);
    Round(round, seed, roundScratch, runner, survey, run, out).runAll(checks);
  }
  run.severalTypes = survey.plan().several;
  const VerdictCounts counts = countVerdicts(run.records);
  out << summaryLine(counts) << '\n';
  out.flush();
  writeReports(options, run);
  return counts.failed == 0 ? 0 : 1;
}

}  // namespace semhost

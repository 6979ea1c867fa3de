/*
 * Parses the command line, runs the one subcommand it names and turns the outcome into the exit
 * status. The options are bound to locals of main, which the parse fills and the chosen command
 * then reads. info, list and bench are put under supervision here, while apply and validate are
 * called directly with their options. Exceptions from parsing and from the commands end in one
 * chain of handlers, which prints a single line for a usage or user error.
 */
#include <functional>
#include <iostream>
#include <optional>

#include <CLI/CLI.hpp>

#include "host/commands/apply/apply_command.h"
#include "host/commands/apply/apply_options.h"
#include "host/commands/bench/bench_command.h"
#include "host/commands/bench/bench_options.h"
#include "host/commands/info/info_command.h"
#include "host/commands/list/list_command.h"
#include "host/commands/validate/validate_command.h"
#include "host/commands/validate/validate_options.h"
#include "host/common/crash_guard.h"
#include "host/common/number_option.h"
#include "host/common/output_file.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/hosting/trace_output.h"
#include "host/loading/module_library.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Exit status for anything the user can fix: a usage error, an unloadable module, a bad input.
constexpr int kUserError = 2;

// CLI11's messages as the one line of an error.
std::string oneLine(std::string text) {
  // Line feeds become spaces and those at the end are dropped: "a\nb\n" turns into "a b".
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Runs `work` in a supervised child, with --trace's file (if it names one) made here first, beside
// the module it reads, and put in place when the run succeeds.
int runTraced(const semhost::TraceChoice& trace, bool force, const std::string& modulePath,
              std::uint32_t callTimeoutMs,
              const std::function<int(semhost::OutputFile* traceFile)>& work) {
  // Stays empty when there is no trace or it goes to standard error; `work` then receives null.
  std::optional<semhost::OutputFile> traceFile;
  if (const auto tracePath = semhost::traceFilePath(trace)) {
    // Both steps come before the child starts, so a UserError thrown here reaches main's handlers
    // before any module is loaded.
    semhost::checkOutputPaths({*tracePath}, force, {modulePath});
    traceFile.emplace(*tracePath);
  }
  const int status = semhost::runSupervisedCommand(
      [&] { return work(traceFile ? &*traceFile : nullptr); }, callTimeoutMs);
  // Any other status leaves the trace file uncommitted and is returned as it came.
  if (status == 0 && traceFile) traceFile->commit();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Line ends as on every other build: a line feed, not a carriage return and a line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  CLI::App app{"semhost: inspect, validate and render modules of this host ABI without the host"};
  app.set_version_flag("--version", "semhost " SEMHOST_VERSION);
  app.require_subcommand(1);
  // Paths such as /tmp/Module.sem are arguments on every build, never "/option" spellings.
  app.allow_windows_style_options(false);

  std::string modulePath;
  // Shared by info and list, as is callTimeoutMs below. Only one subcommand can be parsed in a
  // run, so the two never mix.
  bool json = false;
  CLI::App* info = app.add_subcommand("info", "Print a module's properties and its pins");
  info->add_option("MODULE", modulePath, "Path of the module library (e.g. Module.sem)")
      ->required();
  info->add_flag("--json", json, "Print one JSON object instead of the table");
  semhost::ModuleChoice infoModule;
  semhost::addModuleOptions(*info, infoModule);
  semhost::TraceChoice infoTrace;
  semhost::addTraceOptions(*info, infoTrace, "a file that exists is replaced only with --force");
  bool infoForce = false;
  info->add_flag("--force", infoForce, "Replace a --trace file that exists");
  std::uint32_t callTimeoutMs = 0;
  semhost::addCallTimeoutOption(*info, callTimeoutMs);

  semhost::ApplyOptions applyOptions;
  CLI::App* apply = app.add_subcommand("apply", "Render audio through one instance of a module");
  semhost::addApplyOptions(*apply, applyOptions);

  semhost::ValidateOptions validateOptions;
  CLI::App* validate = app.add_subcommand(
      "validate", "Check a module against the host contract, each check in its own process");
  semhost::addValidateOptions(*validate, validateOptions);

  std::string folder;
  CLI::App* list = app.add_subcommand(
      "list",
      "List the module files in a folder: a line per module type, with its index, name, "
      "identifier and version, and the build of each file");
  list->add_option("FOLDER", folder,
                   "The folder: every file in it (not in its subfolders) is listed, files that "
                   "are no modules with the reason")
      ->required();
  list->add_flag("--json", json, "Print one JSON object instead of the table");
  semhost::addCallTimeoutOption(*list, callTimeoutMs);

  semhost::BenchOptions benchOptions;
  CLI::App* bench = app.add_subcommand(
      "bench",
      "Measure a module's cost per block against a plain copy, for four clock patterns on its "
      "clock input (once, without patterns, for a module without audio inputs)");
  semhost::addBenchOptions(*bench, benchOptions);

  try {
    // Until this returns, the option variables hold only their initial values, so nothing may act
    // on them earlier.
    app.parse(argc, argv);
    // Interrupts are answered from here on: within a second, status 130 or 143.
    semhost::catchInterrupts();
    if (info->parsed()) {
      return runTraced(
          infoTrace, infoForce, modulePath, callTimeoutMs, [&](semhost::OutputFile* traceFile) {
            // Loaded inside the work rather than before it, so the module's code runs in the
            // supervised child. The library is unloaded when the lambda ends, after runInfo is
            // done with it.
            auto library = semhost::loadModule(modulePath);
            // Set after the load, so the phrase describes only the questions that follow.
            semhost::CrashGuard::during("while it was asked for its properties and pins");
            // The count tells runInfo whether --module was typed at all, separately from the
            // choice held in infoModule.
            semhost::runInfo(*library, json ? semhost::InfoFormat::Json : semhost::InfoFormat::Text,
                             infoModule, info->count("--module") > 0, infoTrace, traceFile,
                             std::cout);
            return 0;
          });
    }
    if (apply->parsed()) return semhost::runApply(applyOptions);
    if (list->parsed()) {
      // list takes no --trace, so it needs no output file and skips runTraced.
      return semhost::runSupervisedCommand(
          [&] {
            semhost::runList(folder, json ? semhost::ListFormat::Json : semhost::ListFormat::Text,
                             std::cout);
            return 0;
          },
          callTimeoutMs);
    }
    if (bench->parsed()) {
      // The timeout is a fixed 0 here, where info and list pass the value of their option.
      return runTraced(benchOptions.trace, benchOptions.force, benchOptions.modulePath, 0,
                       [&](semhost::OutputFile* traceFile) {
                         return semhost::runBench(benchOptions, traceFile, std::cout);
                       });
    }
    // Exactly one subcommand is required and the other four have returned by now, so this can only
    // be validate.
    return semhost::runValidate(validateOptions, std::cout);
  } catch (const CLI::Success& e) {
    // CLI::Success derives from CLI::ParseError, so this handler must stay first; after the other,
    // --help would be reported as an error with status 2.
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    std::cerr << "semhost: " << oneLine(e.what()) << " (see semhost --help)\n";
    // Replaces CLI11's own exit codes, so a mistyped option ends with the same status as a module
    // that cannot be loaded.
    return kUserError;
  } catch (const semhost::Interrupted& e) {
    std::cout.flush();
    return semhost::reportInterrupted(e.signal);
  } catch (const semhost::UserError& e) {
    // Pushes out what the command already printed, so that it comes before the error line when
    // both streams go to one place.
    std::cout.flush();
    std::cerr << "semhost: " << e.what() << '\n';
    return kUserError;
  }
}

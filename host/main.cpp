#include <iostream>

#include <CLI/CLI.hpp>

#include "host/commands/apply/apply_command.h"
#include "host/commands/bench/bench_command.h"
#include "host/commands/info/info_command.h"
#include "host/commands/list/list_command.h"
#include "host/commands/validate/validate_command.h"
#include "host/commands/validate/validate_options.h"
#include "host/common/crash_guard.h"
#include "host/common/number_option.h"
#include "host/common/user_error.h"
#include "host/hosting/generators.h"
#include "host/hosting/module_info.h"
#include "host/loading/module_library.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Exit status for anything the user can fix: a usage error, an unloadable module, a bad input.
constexpr int kUserError = 2;

std::string audioHelp() {
  std::string help = "Feed an audio input pin: PIN=SOURCE, where SOURCE is a generator (";
  help += semhost::generatorSpellings();
  help += ") or a sound file";
  help += semhost::readsSoundFiles()
              ? " that libsndfile reads (its first channel)"
              : " (sound files are read by the Linux builds only; this build has the generators)";
  return help;
}

// An option whose number semhost reads itself, whole (see strict_number.h): CLI11 would take
// "4 " as no number and "-1" as a huge unsigned one.
template <typename Read>
CLI::Option* addNumberOption(CLI::App& app, const std::string& name, const std::string& help,
                             Read read) {
  return app.add_option_function<std::string>(name, read, help)->type_name("NUMBER");
}

double finiteNumber(const std::string& option, const std::string& text) {
  return semhost::finiteNumberOption(option, text);
}

std::int32_t blockSize(const std::string& text) {
  return static_cast<std::int32_t>(semhost::wholeNumberOption("--block", text, 1, 1 << 20));
}

void addApplyOptions(CLI::App& apply, semhost::ApplyOptions& o) {
  apply.add_option("MODULE", o.modulePath, "Path of the module library")->required();
  apply
      .add_option("-o,--output", o.outputPath,
                  "Output file: the output pins as a 32-bit float WAV file, one channel per pin")
      ->required();
  apply.add_option("--audio", o.audio, audioHelp());
  apply.add_option("--set", o.settings,
                   "Start a parameter, text or enumeration pin at this value in place of its "
                   "default: PIN=VALUE (choices by name or index). After open every input and "
                   "parameter pin is announced once, in pin order, as the host does");
  apply
      .add_option("--at", o.changes,
                  "Change a pin during the render: SECONDS PIN=VALUE; the block is split at that "
                  "sample, as when a user turns a knob (repeatable)")
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("SECONDS PIN=VALUE");
  addNumberOption(apply, "--rate", "Sample rate in Hz, above 0 and at most 10 MHz (default 44100)",
                  [&o](const std::string& t) { o.sampleRate = finiteNumber("--rate", t); });
  addNumberOption(apply, "--block", "Samples per block, 1 to 1048576 (default 1024)",
                  [&o](const std::string& t) { o.blockSize = blockSize(t); });
  addNumberOption(apply, "--seconds",
                  "Length of the render (default: the longest sound-file input)",
                  [&o](const std::string& t) { o.seconds = finiteNumber("--seconds", t); });
  apply.add_flag(
      "--csv", o.csv,
      "Write the output file as CSV instead: one row per sample, a column per audio pin");
  apply.add_option("--plot", o.plotPath, "Also draw every audio pin's trace into this SVG file");
  apply.add_option("--data-dir", o.dataDirectory,
                   "Directory in which the module's data file names are resolved (default: the "
                   "current directory)");
  apply.add_flag("--force", o.force, "Replace output files that exist");
  apply.add_flag("--quiet", o.quiet,
                 "No notes (lines beginning \"semhost: note:\") on standard error");
}

void addBenchOptions(CLI::App& bench, semhost::BenchOptions& o) {
  bench.add_option("MODULE", o.modulePath, "Path of the module library")->required();
  bench.add_option("--clock-pin", o.settings.clockPin,
                   "The audio input that gets the clock patterns (default: \"Next\" where the "
                   "module has one, else its second audio input); the others get noise");
  addNumberOption(
      bench, "--rate",
      "Sample rate in Hz, given to the module and behind the share of real time; above 0 "
      "and at most 10 MHz (default 44100)",
      [&o](const std::string& t) { o.settings.sampleRate = finiteNumber("--rate", t); });
  addNumberOption(bench, "--block", "Samples per block, 1 to 1048576 (default 1024)",
                  [&o](const std::string& t) { o.settings.blockSize = blockSize(t); });
  addNumberOption(
      bench, "--seconds", "Measuring time of each pattern, above 0 and at most 3600 (default 1)",
      [&o](const std::string& t) { o.settings.seconds = finiteNumber("--seconds", t); });
  bench.add_flag("--json", o.json, "Print one JSON object instead of the table");
}

// CLI11's messages as the one line of an error.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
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
  bool json = false;
  CLI::App* info = app.add_subcommand("info", "Print a module's properties and its pins");
  info->add_option("MODULE", modulePath, "Path of the module library (e.g. Module.sem)")
      ->required();
  info->add_flag("--json", json, "Print one JSON object instead of the table");

  semhost::ApplyOptions applyOptions;
  CLI::App* apply = app.add_subcommand("apply", "Render audio through one instance of a module");
  addApplyOptions(*apply, applyOptions);

  semhost::ValidateOptions validateOptions;
  CLI::App* validate = app.add_subcommand(
      "validate", "Check a module against the host contract, each check in its own process");
  semhost::addValidateOptions(*validate, validateOptions);

  std::string folder;
  CLI::App* list = app.add_subcommand(
      "list", "List the module files in a folder: name, identifier, version and build of each");
  list->add_option("FOLDER", folder,
                   "The folder: every file in it (not in its subfolders) is listed, files that "
                   "are no modules with the reason")
      ->required();
  list->add_flag("--json", json, "Print one JSON object instead of the table");

  semhost::BenchOptions benchOptions;
  CLI::App* bench = app.add_subcommand(
      "bench", "Measure a module's cost per block against a plain copy, for four clock patterns");
  addBenchOptions(*bench, benchOptions);

  try {
    app.parse(argc, argv);
    if (info->parsed()) {
      semhost::CrashGuard::install();  // a crash of the module: one line and exit status 3
      semhost::CrashGuard::during("while it was asked for its properties and pins");
      semhost::runInfo(*semhost::loadModule(modulePath),
                       json ? semhost::InfoFormat::Json : semhost::InfoFormat::Text, std::cout);
      return 0;
    }
    if (apply->parsed()) return semhost::runApply(applyOptions);
    if (list->parsed()) {
      semhost::CrashGuard::install();
      semhost::CrashGuard::during("while the listing asked a module for its properties");
      semhost::runList(folder, json ? semhost::ListFormat::Json : semhost::ListFormat::Text,
                       std::cout);
      return 0;
    }
    if (bench->parsed()) {
      semhost::CrashGuard::install();  // a crash of the module: one line and exit status 3
      return semhost::runBench(benchOptions, std::cout);
    }
    return semhost::runValidate(validateOptions, std::cout);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::ParseError& e) {
    std::cerr << "semhost: " << oneLine(e.what()) << " (see semhost --help)\n";
    return kUserError;
  } catch (const semhost::UserError& e) {
    std::cout.flush();
    std::cerr << "semhost: " << e.what() << '\n';
    return kUserError;
  }
}

/*
 * Declares the options of info, apply and validate, parses the command line and runs the
 * subcommand named. Parsing and running sit in separate try blocks: the first maps CLI11's
 * outcomes to a status, the second reports a UserError on stderr. Both end in status 2 for a
 * mistake the user can fix, while validate supplies its own status.
 */
#include <iostream>

#include <CLI/CLI.hpp>

#include "host/apply_command.h"
#include "host/generators.h"
#include "host/info_command.h"
#include "host/module_info.h"
#include "host/module_library.h"
#include "host/user_error.h"
#include "host/validate/validate_command.h"
#include "host/validate/validate_options.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// Exit status for anything the user can fix: a usage error, an unloadable module, a bad input.
constexpr int kUserError = 2;

// Built at run time because the generator list and the support for sound files come from
// functions, so the help follows what this build can read.
std::string audioHelp() {
  std::string help = "Feed an audio input pin: PIN=SOURCE, where SOURCE is a generator (";
  help += semhost::generatorSpellings();
  help += ") or a sound file";
  help += semhost::readsSoundFiles()
              ? " that libsndfile reads (its first channel)"
              : " (sound files are read by the Linux builds only; this build has the generators)";
  return help;
}

// CLI11 keeps references to the fields bound here and writes them during parse, so the options
// object must outlive the parsing.
void addApplyOptions(CLI::App& apply, semhost::ApplyOptions& o) {
  apply.add_option("MODULE", o.modulePath, "Path of the module library")->required();
  apply
      .add_option("-o,--output", o.outputPath,
                  "Output file: the output pins as a 32-bit float WAV file, one channel per pin")
      ->required();
  apply.add_option("--audio", o.audio, audioHelp());
  apply.add_option("--set", o.settings,
                   "Set a parameter, text or enumeration pin before the first block: PIN=VALUE "
                   "(choices by name or index); reported in the order given");
  // The default shown in the help is read from the field at this moment; a value assigned to it
  // later would not appear there.
  apply.add_option("--rate", o.sampleRate, "Sample rate in Hz")->capture_default_str();
  apply.add_option("--block", o.blockSize, "Samples per block")->capture_default_str();
  apply.add_option("--seconds", o.seconds,
                   "Length of the render (default: the longest sound-file input)");
  apply.add_flag(
      "--csv", o.csv,
      "Write the output file as CSV instead: one row per sample, a column per audio pin");
  apply.add_option("--plot", o.plotPath, "Also draw every audio pin's trace into this SVG file");
  apply.add_option("--data-dir", o.dataDirectory,
                   "Directory in which the module's data file names are resolved (default: the "
                   "current directory)");
  apply.add_flag("--force", o.force, "Replace output files that exist");
}

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // Line ends as on every other build: a line feed, not a carriage return and a line feed.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
#endif
  CLI::App app{"semhost: inspect, validate and render modules of this host ABI without the host"};
  // Exactly one subcommand is accepted, so once info and apply are ruled out below, validate is
  // the one left.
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

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit prints the help or the error and returns CLI11's own code. That code is 0 for --help
    // and is kept; the various nonzero ones become 2.
    const int status = app.exit(e);
    return status == 0 ? 0 : kUserError;
  }
  try {
    if (info->parsed()) {
      // The temporary library lives to the end of this statement, so the module is unloaded after
      // runInfo has returned.
      semhost::runInfo(*semhost::loadModule(modulePath),
                       json ? semhost::InfoFormat::Json : semhost::InfoFormat::Text, std::cout);
      return 0;
    }
    if (apply->parsed()) {
      semhost::runApply(applyOptions);
      return 0;
    }
    return semhost::runValidate(validateOptions, std::cout);
  } catch (const semhost::UserError& e) {
    // Output already printed leaves before the error, which keeps the two in order on a shared
    // terminal.
    std::cout.flush();
    std::cerr << "semhost: " << e.what() << '\n';
    return kUserError;
  }
}

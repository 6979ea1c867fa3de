/*
 * Declares the command line of `semhost apply` on a CLI11 subcommand and ties each option to a
 * field of one ApplyOptions. Plain strings, lists and flags are bound straight to their fields,
 * while the rate, block size and length arrive as text and pass through a converting lambda first.
 * Bindings and lambdas refer to the caller's struct, which must stay alive and in place until
 * parsing is over. An option left out keeps its field's initial value, so the defaults quoted in
 * the help texts have to match apply_command.h.
 */
#include "host/commands/apply/apply_options.h"

#include <string>

#include "host/common/module_options.h"
#include "host/common/number_option.h"
#include "host/hosting/generators.h"

namespace semhost {

namespace {

// Assembled at run time because the generator list comes from generatorSpellings() and the ending
// depends on whether this build reads sound files.
std::string audioHelp() {
  std::string help = "Feed an audio input pin: PIN=SOURCE, where SOURCE is a generator (";
  help += generatorSpellings();
  help += ") or a sound file";
  help += readsSoundFiles()
              ? " that libsndfile reads (its first channel)"
              : " (sound files are read by the Linux builds only; this build has the generators)";
  return help;
}

}  // namespace

void addApplyOptions(CLI::App& apply, ApplyOptions& o) {
  apply.add_option("MODULE", o.modulePath, "Path of the module library")->required();
  addModuleOptions(apply, o.module);
  apply
      .add_option("-o,--output", o.outputPath,
                  "Output file: the output pins as a 32-bit float WAV file, one channel per pin")
      ->required();
  apply.add_option("--audio", o.audio, audioHelp());
  apply.add_option("--set", o.settings,
                   "Start a parameter, text or enumeration pin at this value in place of its "
                   "default: PIN=VALUE (choices by name or index). After open every input and "
                   "parameter pin is announced once, in pin order, as the host does");
  addAtOption(apply, o.changes,
              "Change a pin during the render: SECONDS PIN=VALUE; the block is split at that "
              "sample, as when a user turns a knob (repeatable)");
  addNumberOption(apply, "--rate",
                  "Sample rate in Hz, above 0 and at most 10 MHz (default: the rate of the first "
                  "sound-file input, else 44100); sound inputs of another rate are refused",
                  [&o](const std::string& t) {
                    // Converted before the flag is set, so a throw leaves rateGiven false. The
                    // flag is needed because `--rate 44100` stores the same number as the default,
                    // yet must win over a sound input's rate.
                    o.sampleRate = finiteNumberOption("--rate", t);
                    o.rateGiven = true;
                  });
  addNumberOption(apply, "--block", "Samples per block, 1 to 1048576 (default 1024)",
                  [&o](const std::string& t) { o.blockSize = blockSizeOption(t); });
  // The optional stays empty unless the option is given, which tells a chosen length from the
  // default one.
  addNumberOption(apply, "--seconds",
                  "Length of the render (default: the longest sound-file input)",
                  [&o](const std::string& t) { o.seconds = finiteNumberOption("--seconds", t); });
  apply.add_flag(
      "--csv", o.csv,
      "Write the output file as CSV instead: one row per sample, a column per audio pin");
  apply.add_option("--plot", o.plotPath, "Also draw every audio pin's trace into this SVG file");
  apply.add_option("--data-dir", o.dataDirectory,
                   "Directory in which the module's data file names are resolved (default: the "
                   "current directory)");
  apply.add_flag("--force", o.force, "Replace output files that exist");
  addTraceOptions(apply, o.trace,
                  "a file that exists is replaced only with --force, as -o and --plot are");
  addCallTimeoutOption(apply, o.callTimeoutMs);
  apply.add_flag("--quiet", o.quiet,
                 "No notes (lines beginning \"semhost: note:\") on standard error");
}

}  // namespace semhost

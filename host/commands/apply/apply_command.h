#pragma once

// semhost apply, host/commands/apply/: the command (apply_command), its options (apply_options),
// its output files (outputs), the watch of the module's data file (data_file_watch) and the
// progress line (progress_line); the render itself is hosting/render.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/module_options.h"

namespace semhost {

// What `semhost apply` was asked to do; see the tool's --help for the meaning of each option.
struct ApplyOptions {
  std::string modulePath;
  ModuleChoice module;
  std::string outputPath;
  std::vector<std::string> audio;     // "PIN=SOURCE": a generator spelling or a sound file
  std::vector<std::string> settings;  // "PIN=VALUE": start values in place of the defaults
  std::vector<std::string> changes;   // pairs "SECONDS", "PIN=VALUE": changes during the render
  double sampleRate = 44100.0;  // the render's: --rate, else the first sound input's, else this
  bool rateGiven = false;       // --rate was given
  std::int32_t blockSize = 1024;
  std::optional<double> seconds;
  bool csv = false;
  std::string plotPath;  // "" = no plot
  std::string dataDirectory;
  bool force = false;
  bool quiet = false;  // no notes
  TraceChoice trace;
};

// Exit status of a run that a signal cancelled: 128 + the signal's number (130 for SIGINT, 143
// for SIGTERM), as shells report it.
int interruptedStatus(int signal);

// Renders audio through one instance of the module, streaming the outputs (and the plot) to
// temporary files that replace the targets once the module is closed. Every problem the user can
// fix throws UserError before the module runs (the output files and the module's data file stay
// as they were); a write that fails during the render throws UserError too, after removing the
// temporary files, without closing the module. Answers the exit status: 0, or
// interruptedStatus() when SIGINT or SIGTERM cancelled the render (the temporary files removed,
// the module not closed, one line said).
int runApply(const ApplyOptions& options);

// Whether this build reads sound files for --audio (libsndfile is there).
bool readsSoundFiles();

}  // namespace semhost

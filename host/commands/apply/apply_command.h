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
  std::uint32_t callTimeoutMs = 0;  // 0 = no limit
};

// Renders audio through one instance of the module, streaming the outputs (and the plot) to
// temporary files that replace the targets once the module is closed. The outputs are checked
// and their temporary files made here, before the module is made; the module is loaded and run
// in a supervised child, which writes into them. Every problem the user can fix throws UserError
// (or, in the child, says it and ends with status 2) before the module closes: the output files
// and the module's data file stay as they were, the module not closed. An output that is the
// data file ends the child when the module asks for that path, before it is given it. Answers
// the exit status:
// 0, 2, 3 for a crash or a call past --call-timeout-ms, or 128 + the signal when SIGINT or
// SIGTERM cancelled the render (the temporary files removed, the module not closed, one line
// said).
int runApply(const ApplyOptions& options);

// Whether this build reads sound files for --audio (libsndfile is there).
bool readsSoundFiles();

}  // namespace semhost

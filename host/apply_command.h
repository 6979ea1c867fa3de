#pragma once

#include <optional>
#include <string>
#include <vector>

namespace semhost {

// What `semhost apply` was asked to do; see the tool's --help for the meaning of each option.
struct ApplyOptions {
  std::string modulePath;
  std::string outputPath;
  std::vector<std::string> audio;     // "PIN=SOURCE": a generator spelling or a sound file
  std::vector<std::string> settings;  // "PIN=VALUE", reported in this order
  double sampleRate = 44100.0;
  std::int32_t blockSize = 1024;
  std::optional<double> seconds;
  bool csv = false;
  std::string plotPath;  // "" = no plot
  std::string dataDirectory;
  bool force = false;
};

// Renders audio through one instance of the module and writes the outputs (and the plot). Every
// problem the user can fix throws UserError before any output file is touched; outputs are
// written whole or not at all.
void runApply(const ApplyOptions& options);

// Whether this build reads sound files for --audio (libsndfile is there).
bool readsSoundFiles();

}  // namespace semhost

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/apply/apply_command.h"
#include "host/common/output_file.h"
#include "host/formats/svg_plot.h"
#include "host/hosting/module_info.h"

namespace semhost {

// The files a run writes: the main output (WAV of the output pins, or CSV of every audio pin)
// and the plot of every audio pin, opened before the module is made.
struct OutputFiles {
  explicit OutputFiles(const ApplyOptions& options);
  // Moves every file into place.
  void commit();

  OutputFile main;
  std::optional<OutputFile> plot;
  std::optional<OutputFile> trace;  // --trace's file, when it names one
};

// What goes into the output files while the module runs.
class Outputs {
 public:
  // Writes the headers for `length` samples into `files`.
  Outputs(const ApplyOptions& options, const ModuleInfo& info, std::int64_t length,
          OutputFiles& files);

  // Takes `count` samples of every audio pin (in pin order), the first being sample `first`.
  void take(std::int64_t first, const std::vector<const float*>& pins, std::int32_t count);

  // Writes the plot and everything buffered: the files are whole, ready for commit().
  void finish();

 private:
  const ApplyOptions& options_;
  std::vector<TraceLabel> traces_;
  OutputFiles& files_;
  std::vector<std::size_t> mainPins_;  // the traces that go to the main output
  std::optional<SvgPlot> plot_;
  std::vector<const float*> selected_;
  std::string bytes_;
};

}  // namespace semhost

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

// The files a run writes, open from before the module runs until they are moved into place: the
// main output (WAV of the output pins, or CSV of every audio pin) and the plot of every audio pin.
class Outputs {
 public:
  // Opens the temporary files beside the targets and writes the headers for `length` samples.
  Outputs(const ApplyOptions& options, const ModuleInfo& info, std::int64_t length);

  // Takes `count` samples of every audio pin (in pin order), the first being sample `first`.
  void take(std::int64_t first, const std::vector<const float*>& pins, std::int32_t count);

  // Moves every file into place.
  void commit();

 private:
  const ApplyOptions& options_;
  std::vector<TraceLabel> traces_;
  OutputFile main_;
  std::vector<std::size_t> mainPins_;  // the traces that go to the main output
  std::optional<OutputFile> plotFile_;
  std::optional<SvgPlot> plot_;
  std::vector<const float*> selected_;
  std::string bytes_;
};

}  // namespace semhost

#pragma once

#include <optional>
#include <string>

#include "host/common/module_options.h"
#include "host/common/output_file.h"
#include "host/hosting/trace.h"

namespace semhost {

// The file --trace names, to be checked and made with the run's other outputs; none for standard
// error ("-") or no trace.
std::optional<std::string> traceFilePath(const TraceChoice& choice);

// Where --trace goes: standard error as it happens ("-"), or `file`, the output made for
// traceFilePath() beside the run's other outputs (and put in place with them).
class TraceOutput {
 public:
  // No trace for an empty path.
  TraceOutput(const TraceChoice& choice, OutputFile* file);
  TraceOutput(const TraceOutput&) = delete;
  TraceOutput& operator=(const TraceOutput&) = delete;

  Trace* trace() { return trace_ ? &*trace_ : nullptr; }

 private:
  void write(const std::string& line);

  OutputFile* file_;
  std::optional<Trace> trace_;
};

}  // namespace semhost

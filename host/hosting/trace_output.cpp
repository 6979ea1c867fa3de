/*
 * Passes each trace line to the output file or, when there is none, to standard error.
 */
#include "host/hosting/trace_output.h"

#include <cstdio>

namespace semhost {

std::optional<std::string> traceFilePath(const TraceChoice& choice) {
  if (choice.path.empty() || choice.path == "-") return std::nullopt;
  return choice.path;
}

TraceOutput::TraceOutput(const TraceChoice& choice, OutputFile* file) : file_(file) {
  if (choice.path.empty()) return;
  // The callback holds `this`, so the object must stay where it was built.
  trace_.emplace(choice.json ? TraceFormat::Json : TraceFormat::Text,
                 [this](const std::string& line) { write(line); });
}

void TraceOutput::write(const std::string& line) {
  if (file_ != nullptr) {
    file_->write(line);
  } else {
    std::fputs(line.c_str(), stderr);
    // Flushed per line, so the trace survives a crash in the module.
    std::fflush(stderr);
  }
}

}  // namespace semhost

#pragma once

#include <optional>
#include <string>

#include "host/common/module_options.h"
#include "host/common/output_file.h"
#include "host/hosting/trace.h"

namespace semhost {

// Where --trace goes: standard error as it happens ("-"), or a file. A file's lines wait
// in memory until open() (once the output paths are checked, before the render), then go to a
// temporary file beside it that commit() puts in place; a crash removes it, as the other outputs.
class TraceOutput {
 public:
  // No trace for an empty path.
  explicit TraceOutput(const TraceChoice& choice);
  TraceOutput(const TraceOutput&) = delete;
  TraceOutput& operator=(const TraceOutput&) = delete;

  Trace* trace() { return trace_ ? &*trace_ : nullptr; }
  // The path to check with the other outputs; none for standard error or no trace.
  std::optional<std::string> file() const;
  void open();
  void commit();

 private:
  void write(const std::string& line);

  std::string path_;
  std::optional<Trace> trace_;
  std::string pending_;  // a file's lines before open()
  std::optional<OutputFile> file_;
};

}  // namespace semhost

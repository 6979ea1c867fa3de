#include "host/hosting/trace_output.h"

#include <cstdio>

#include "host/common/crash_guard.h"

namespace semhost {

TraceOutput::TraceOutput(const TraceChoice& choice) : path_(choice.path) {
  if (path_.empty()) return;
  trace_.emplace(choice.json ? TraceFormat::Json : TraceFormat::Text,
                 [this](const std::string& line) { write(line); });
}

std::optional<std::string> TraceOutput::file() const {
  if (path_.empty() || path_ == "-") return std::nullopt;
  return path_;
}

void TraceOutput::write(const std::string& line) {
  if (path_ == "-") {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  } else if (file_) {
    file_->write(line);
  } else {
    pending_ += line;
  }
}

void TraceOutput::open() {
  if (!file()) return;
  file_.emplace(path_);
  CrashGuard::removeOnCrash(file_->writtenPath());
  file_->write(pending_);
  pending_.clear();
}

void TraceOutput::commit() {
  if (file_) file_->commit();
}

}  // namespace semhost

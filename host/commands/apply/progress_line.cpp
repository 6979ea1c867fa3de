/*
 * Draws a percentage over itself on one terminal line and wipes it on destruction. Creating the
 * object starts the quiet period, and update() drops calls that come too early or too soon after
 * the last draw.
 */
#include "host/commands/apply/progress_line.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define SEMHOST_ISATTY _isatty
#define SEMHOST_FILENO _fileno
#else
#include <unistd.h>
#define SEMHOST_ISATTY isatty
#define SEMHOST_FILENO fileno
#endif

namespace semhost {

namespace {
constexpr auto kQuietStart = std::chrono::milliseconds(500);
constexpr auto kInterval = std::chrono::milliseconds(200);
}  // namespace

ProgressLine::ProgressLine(std::int64_t total)
    : total_(total), enabled_(SEMHOST_ISATTY(SEMHOST_FILENO(stderr)) != 0) {}

ProgressLine::~ProgressLine() {
  // Thirty blanks cover the 23 columns of the text, and the second return puts the cursor back at
  // the start.
  if (shown_) std::fprintf(stderr, "\r%30s\r", "");
}

void ProgressLine::update(std::int64_t done) {
  if (!enabled_ || total_ <= 0) return;
  const auto now = Clock::now();
  if (now - start_ < kQuietStart || (shown_ && now - lastShown_ < kInterval)) return;
  std::fprintf(stderr, "\rsemhost: rendering %3d%%", static_cast<int>(done * 100 / total_));
  std::fflush(stderr);
  shown_ = true;
  lastShown_ = now;
}

}  // namespace semhost

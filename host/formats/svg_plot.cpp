/*
 * Draws traces as an SVG of stacked lanes over one time axis. The constructor fixes the sample
 * total and the columns, add folds samples into per-column summaries as blocks arrive, and svg
 * turns those summaries into text. Each lane keeps its own position, so the blocks of different
 * traces may be mixed freely. A lane's value range is final only after its last block, so svg
 * belongs after all the add calls.
 */
#include "host/formats/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace semhost {

namespace {

constexpr double kWidth = 1200;
constexpr double kLeft = 170;  // room for the lane labels
constexpr double kRight = 20;
constexpr double kPlotWidth = kWidth - kLeft - kRight;  // one column per pixel
constexpr double kTop = 40;
constexpr double kLaneHeight = 90;
constexpr double kLaneGap = 14;
constexpr double kAxisHeight = 40;
constexpr double kLanePad = 8;  // the trace keeps this far from the lane's edges

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

std::string valueText(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

struct Range {
  double low = 0, high = 0;
};

// The finite values' range, widened when flat so that a constant sits mid-lane.
Range drawnRange(double low, double high) {
  // A lane without finite values still has its starting range of INFINITY to -INFINITY and is
  // shown as -1 to 1.
  if (low > high) return {-1, 1};
  if (low == high) return {low - 1, high + 1};
  return {low, high};
}

void addToColumn(SvgPlot::Column& c, float v) {
  if (!c.any) c.first = c.low = c.high = v;
  c.any = true;
  c.last = v;
  c.low = std::min(c.low, v);
  c.high = std::max(c.high, v);
}

// A tick spacing of 1, 2 or 5 times a power of ten giving at most about ten ticks.
double tickStep(double seconds) {
  if (seconds <= 0) return 1;
  // For 3 seconds raw is 0.3 and power 0.1; steps of 0.1 and 0.2 are too small, so the answer is
  // 0.5 and the ticks run from 0 to 3 in seven marks.
  const double raw = seconds / 10;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

}  // namespace

SvgPlot::SvgPlot(const std::vector<TraceLabel>& traces, std::uint64_t samples, double sampleRate,
                 std::string title)
    : samples_(samples),
      columnCount_(static_cast<std::size_t>(
          std::min<std::uint64_t>(samples, static_cast<std::uint64_t>(kPlotWidth)))),
      rate_(sampleRate),
      title_(std::move(title)) {
  // columnStart reads samples_ and columnCount_, so the lanes are built here, after both are set.
  // There are no more columns than samples, so each column covers at least one.
  for (const auto& label : traces) {
    lanes_.push_back(
        {label, std::vector<Column>(columnCount_), INFINITY, -INFINITY, 0, 0, columnStart(1)});
  }
}

// floor(column x samples / columns), without forming a product that could pass 64 bits.
std::uint64_t SvgPlot::columnStart(std::size_t column) const {
  if (columnCount_ == 0) return 0;
  // Splitting off the whole part keeps the products small. With 2525 samples in 1010 columns,
  // whole is 2 and rest 505, so column 3 starts at 6 + 1515 / 1010 = 7, the floor of 3 x 2.5.
  const std::uint64_t whole = samples_ / columnCount_, rest = samples_ % columnCount_;
  return column * whole + column * rest / columnCount_;
}

void SvgPlot::add(std::size_t trace, const float* samples, std::int32_t count) {
  Lane& lane = lanes_[trace];
  // Samples past the announced total are dropped. This also keeps lane.column in range, because
  // the last column ends exactly at samples_.
  for (std::int32_t i = 0; i < count && lane.next < samples_; ++i, ++lane.next) {
    while (lane.next >= lane.columnEnd) lane.columnEnd = columnStart(++lane.column + 1);
    const float v = samples[i];
    // A skipped sample still advances lane.next, so later samples keep their place in time.
    if (!std::isfinite(v)) continue;
    lane.low = std::min(lane.low, double(v));
    lane.high = std::max(lane.high, double(v));
    addToColumn(lane.columns[lane.column], v);
  }
}

std::string SvgPlot::stepPath(const Lane& lane, double top) const {
  const Range r = drawnRange(lane.low, lane.high);
  const double inner = kLaneHeight - 2 * kLanePad;
  // SVG's y grows downward, so the high value lies 8 below the lane's top edge and the low value
  // 82 below it.
  auto y = [&](float v) { return top + kLanePad + (r.high - v) / (r.high - r.low) * inner; };
  std::string path;
  bool penDown = false;
  double penY = 0;
  for (std::size_t c = 0; c < columnCount_; ++c) {
    const double x = kLeft + kPlotWidth * c / columnCount_;
    const Column& col = lane.columns[c];
    // A column with no finite sample ends the line at its left edge, and the next value starts
    // afresh with a move.
    if (!col.any) {
      if (penDown) path += "H" + number(x);
      penDown = false;
      continue;
    }
    // A column that stays at the pen's height adds nothing: the next H, or the closing one, draws
    // across it, so a long held value costs one segment.
    const bool flat = col.low == col.high && penDown && y(col.last) == penY;
    if (flat) continue;
    path += penDown ? "H" + number(x) : "M" + number(x) + "," + number(y(col.first));
    // Ending on last leaves the pen at the height where the next horizontal line must start.
    for (float v : {col.first, col.low, col.high, col.last}) path += "V" + number(y(v));
    penDown = true;
    penY = y(col.last);
  }
  if (penDown) path += "H" + number(kLeft + kPlotWidth);
  return path;
}

std::string SvgPlot::timeAxis(double plotBottom) const {
  const double seconds = static_cast<double>(samples_) / rate_;
  const double step = tickStep(seconds);
  std::string out;
  // Multiplying avoids the drift of repeated adding, and the small slack keeps a final tick that
  // rounding puts just past the end. An empty render gets the single tick at 0.
  for (int k = 0; k * step <= seconds * (1 + 1e-9); ++k) {
    const double t = k * step;
    const std::string x = number(kLeft + (seconds > 0 ? t / seconds : 0) * kPlotWidth);
    out += "<line x1=\"" + x + "\" y1=\"" + number(kTop) + "\" x2=\"" + x + "\" y2=\"" +
           number(plotBottom) +
           "\" stroke=\"#999\" stroke-opacity=\"0.5\" stroke-dasharray=\"3,3\"/>\n";
    out += "<text x=\"" + x + "\" y=\"" + number(plotBottom + 18) + "\" text-anchor=\"middle\">" +
           valueText(t) + " s</text>\n";
  }
  return out;
}

std::string SvgPlot::lane(const Lane& lane, double top) const {
  // The same range as in stepPath, so the printed limits match the drawn line; a constant 3 shows
  // 4 and 2.
  const Range r = drawnRange(lane.low, lane.high);
  const char* colour = lane.label.isOutput ? "#c0392b" : "#1f5fa8";
  std::string out = "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
                    number(kPlotWidth) + "\" height=\"" + number(kLaneHeight) +
                    "\" fill=\"#f6f6f6\" stroke=\"#ccc\"/>\n";
  out += "<text x=\"10\" y=\"" + number(top + 22) + "\" font-weight=\"bold\" fill=\"" + colour +
         "\">" + escaped(lane.label.name) + "</text>\n";
  out += "<text x=\"10\" y=\"" + number(top + 40) + "\" fill=\"#555\">" +
         (lane.label.isOutput ? "output" : "input") + "</text>\n";
  out += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + kLanePad + 4) +
         "\" text-anchor=\"end\" fill=\"#555\">" + valueText(r.high) + "</text>\n";
  out += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + kLaneHeight - kLanePad + 4) +
         "\" text-anchor=\"end\" fill=\"#555\">" + valueText(r.low) + "</text>\n";
  out += "<path d=\"" + stepPath(lane, top) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"1.5\"/>\n";
  return out;
}

std::string SvgPlot::svg() const {
  // No gap follows the last lane: two lanes end at 40 + 2 x 104 - 14 = 234.
  const double lanesBottom = kTop + lanes_.size() * (kLaneHeight + kLaneGap) - kLaneGap;
  const double height = lanesBottom + kAxisHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(kWidth) +
                    "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
                    number(height) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  // Later elements paint over earlier ones, so the background comes first and the time axis, whose
  // lines cross the lanes, last.
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"10\" y=\"24\" font-size=\"15\">" + escaped(title_) + "</text>\n";
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    out += lane(lanes_[i], kTop + i * (kLaneHeight + kLaneGap));
  }
  out += timeAxis(lanesBottom);
  return out + "</svg>\n";
}

}  // namespace semhost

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
Range rangeOf(const std::vector<float>& samples) {
  Range r{INFINITY, -INFINITY};
  for (float v : samples) {
    if (!std::isfinite(v)) continue;
    r.low = std::min(r.low, double(v));
    r.high = std::max(r.high, double(v));
  }
  if (r.low > r.high) return {-1, 1};
  if (r.low == r.high) return {r.low - 1, r.high + 1};
  return r;
}

// The samples that fall into one pixel column: its first, last, lowest and highest finite ones.
struct Column {
  bool any = false;
  float first = 0, last = 0, low = 0, high = 0;
};

Column columnOf(const std::vector<float>& samples, std::size_t begin, std::size_t end) {
  Column c;
  for (std::size_t i = begin; i < end; ++i) {
    const float v = samples[i];
    if (!std::isfinite(v)) continue;
    if (!c.any) c.first = c.low = c.high = v;
    c.any = true;
    c.last = v;
    c.low = std::min(c.low, v);
    c.high = std::max(c.high, v);
  }
  return c;
}

// The step path of one trace in a lane whose top edge is at `top`.
std::string stepPath(const std::vector<float>& samples, double top) {
  const Range r = rangeOf(samples);
  const double inner = kLaneHeight - 2 * kLanePad;
  auto y = [&](float v) { return top + kLanePad + (r.high - v) / (r.high - r.low) * inner; };
  const std::size_t n = samples.size();
  const std::size_t columns = std::min<std::size_t>(n, static_cast<std::size_t>(kPlotWidth));
  std::string path;
  bool penDown = false;
  double penY = 0;
  for (std::size_t c = 0; c < columns; ++c) {
    const double x = kLeft + kPlotWidth * c / columns;
    const Column col = columnOf(samples, c * n / columns, (c + 1) * n / columns);
    if (!col.any) {
      if (penDown) path += "H" + number(x);
      penDown = false;
      continue;
    }
    const bool flat = col.low == col.high && penDown && y(col.last) == penY;
    if (flat) continue;
    path += penDown ? "H" + number(x) : "M" + number(x) + "," + number(y(col.first));
    for (float v : {col.first, col.low, col.high, col.last}) path += "V" + number(y(v));
    penDown = true;
    penY = y(col.last);
  }
  if (penDown) path += "H" + number(kLeft + kPlotWidth);
  return path;
}

// A tick spacing of 1, 2 or 5 times a power of ten giving at most about ten ticks.
double tickStep(double seconds) {
  if (seconds <= 0) return 1;
  const double raw = seconds / 10;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

std::string timeAxis(std::size_t samples, double rate, double plotBottom) {
  const double seconds = samples / rate;
  const double step = tickStep(seconds);
  std::string out;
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

std::string lane(const Trace& trace, double top) {
  const Range r = rangeOf(trace.samples);
  const char* colour = trace.isOutput ? "#c0392b" : "#1f5fa8";
  std::string out = "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
                    number(kPlotWidth) + "\" height=\"" + number(kLaneHeight) +
                    "\" fill=\"#f6f6f6\" stroke=\"#ccc\"/>\n";
  out += "<text x=\"10\" y=\"" + number(top + 22) + "\" font-weight=\"bold\" fill=\"" + colour +
         "\">" + escaped(trace.name) + "</text>\n";
  out += "<text x=\"10\" y=\"" + number(top + 40) + "\" fill=\"#555\">" +
         (trace.isOutput ? "output" : "input") + "</text>\n";
  out += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + kLanePad + 4) +
         "\" text-anchor=\"end\" fill=\"#555\">" + valueText(r.high) + "</text>\n";
  out += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + kLaneHeight - kLanePad + 4) +
         "\" text-anchor=\"end\" fill=\"#555\">" + valueText(r.low) + "</text>\n";
  out += "<path d=\"" + stepPath(trace.samples, top) + "\" fill=\"none\" stroke=\"" + colour +
         "\" stroke-width=\"1.5\"/>\n";
  return out;
}

}  // namespace

std::string svgPlot(const std::vector<Trace>& traces, double rate, const std::string& title) {
  const double lanesBottom = kTop + traces.size() * (kLaneHeight + kLaneGap) - kLaneGap;
  const double height = lanesBottom + kAxisHeight;
  const std::size_t samples = traces.empty() ? 0 : traces.front().samples.size();
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(kWidth) +
                    "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(kWidth) + " " +
                    number(height) + "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"10\" y=\"24\" font-size=\"15\">" + escaped(title) + "</text>\n";
  for (std::size_t i = 0; i < traces.size(); ++i) {
    out += lane(traces[i], kTop + i * (kLaneHeight + kLaneGap));
  }
  out += timeAxis(samples, rate, lanesBottom);
  return out + "</svg>\n";
}

}  // namespace semhost

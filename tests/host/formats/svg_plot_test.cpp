// The SVG plot: one labelled lane per trace, values drawn as steps, pulses kept when decimated,
// the same picture whatever blocks the samples come in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "host/formats/svg_plot.h"

namespace {

struct Trace {
  semhost::TraceLabel label;
  std::vector<float> samples;
};

// The plot of whole traces, fed in blocks of `block` samples.
std::string plotOf(const std::vector<Trace>& traces, double rate, const std::string& title,
                   std::size_t block = 4096) {
  std::vector<semhost::TraceLabel> labels;
  for (const auto& t : traces) labels.push_back(t.label);
  const std::size_t n = traces.front().samples.size();
  semhost::SvgPlot plot(labels, n, rate, title);
  for (std::size_t start = 0; start < n; start += block) {
    const auto count = static_cast<std::int32_t>(std::min(block, n - start));
    for (std::size_t i = 0; i < traces.size(); ++i)
      plot.add(i, traces[i].samples.data() + start, count);
  }
  return plot.svg();
}

std::vector<std::string> pathsOf(const std::string& svg) {
  std::vector<std::string> paths;
  const std::string start = "<path d=\"";
  for (std::size_t at = svg.find(start); at != std::string::npos; at = svg.find(start, at)) {
    at += start.size();
    paths.push_back(svg.substr(at, svg.find('"', at) - at));
  }
  return paths;
}

TEST(SvgPlot, OneLabelledLanePerTraceDrawnAsSteps) {
  const std::vector<Trace> traces = {
      {{"Input", false}, {0, 1, 2, 3}},
      {{"Out <1>", true}, {0, 0, 5, 5}},
  };
  const std::string svg = plotOf(traces, 4.0, "Demo & co");
  EXPECT_NE(svg.find(">Input</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Out &lt;1&gt;</text>"), std::string::npos);
  EXPECT_NE(svg.find(">Demo &amp; co</text>"), std::string::npos);
  EXPECT_NE(svg.find(">output</text>"), std::string::npos);
  EXPECT_NE(svg.find(">1 s</text>"), std::string::npos) << "the time axis ends at 1 s";
  const auto paths = pathsOf(svg);
  ASSERT_EQ(paths.size(), 2u);
  for (const auto& d : paths) {
    EXPECT_EQ(d.find_first_not_of("MHV0123456789.,-"), std::string::npos)
        << "only horizontal and vertical segments: " << d;
  }
  // The held output is flat for two samples, jumps once, and is flat again.
  EXPECT_EQ(std::count(paths[1].begin(), paths[1].end(), 'H'), 2) << paths[1];
}

TEST(SvgPlot, LongRendersKeepOneSamplePulsesAndStayCompact) {
  Trace pulses{{"Next", false}, std::vector<float>(1000000, 0.0f)};
  for (std::size_t i = 1234; i < pulses.samples.size(); i += 100000) pulses.samples[i] = 1.0f;
  const std::string svg = plotOf({pulses}, 44100.0, "");
  const std::string d = pathsOf(svg).at(0);
  EXPECT_LT(svg.size(), 20000u) << "one column per pixel at most";
  // The lane's top (value 1.0) is at y = 40 + 8; each of the ten pulses reaches it.
  std::size_t reaches = 0;
  for (std::size_t at = d.find("V48.0"); at != std::string::npos; at = d.find("V48.0", at + 1)) {
    ++reaches;
  }
  EXPECT_EQ(reaches, 10u) << d;
}

TEST(SvgPlot, BlocksOfAnySizeDrawTheSamePicture) {
  Trace noise{{"Noise", true}, std::vector<float>(30011)};
  std::uint32_t state = 1;
  for (float& v : noise.samples)
    v = static_cast<float>((state = state * 1664525u + 1013904223u) >> 8);
  noise.samples[17] = NAN;
  const std::string whole = plotOf({noise}, 1000.0, "t", noise.samples.size());
  for (std::size_t block : {1u, 7u, 1010u, 4096u}) {
    EXPECT_EQ(plotOf({noise}, 1000.0, "t", block), whole) << block;
  }
}

}  // namespace

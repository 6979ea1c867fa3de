#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/formats/trace.h"

namespace semhost {

// A picture of every trace over one shared time axis: one lane per trace, labelled with the
// pin's name, whether it is an input or an output, and the lane's value range. Values are drawn
// as steps (a held value is a flat line that jumps at the sample where it changes), never
// interpolated. The plot has at most one column per pixel, each drawing the first, lowest,
// highest and last of its samples, so a one-sample pulse stays visible; non-finite samples
// leave gaps. Samples are taken block by block and only the columns are kept, so memory does
// not grow with the render.
class SvgPlot {
 public:
  SvgPlot(const std::vector<TraceLabel>& traces, std::uint64_t samples, double sampleRate,
          std::string title);

  // The next `count` samples of trace `trace`; each trace's samples come in order.
  void add(std::size_t trace, const float* samples, std::int32_t count);
  std::string svg() const;

  // The samples that fall into one column: its first, last, lowest and highest finite ones.
  struct Column {
    bool any = false;
    float first = 0, last = 0, low = 0, high = 0;
  };

 private:
  struct Lane {
    TraceLabel label;
    std::vector<Column> columns;
    double low, high;         // the finite values' range so far (low > high: none yet)
    std::uint64_t next = 0;   // index of the next sample
    std::size_t column = 0;   // the column that sample falls into
    std::uint64_t columnEnd;  // the first sample of the column after it
  };
  std::uint64_t columnStart(std::size_t column) const;
  std::string lane(const Lane& lane, double top) const;
  std::string stepPath(const Lane& lane, double top) const;
  std::string timeAxis(double plotBottom) const;

  std::vector<Lane> lanes_;
  std::uint64_t samples_;
  std::size_t columnCount_;
  double rate_;
  std::string title_;
};

}  // namespace semhost

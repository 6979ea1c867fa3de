#pragma once

#include <string>
#include <vector>

#include "host/trace.h"

namespace semhost {

// A picture of every trace over one shared time axis: one lane per trace, labelled with the
// pin's name, whether it is an input or an output, and the lane's value range. Values are drawn
// as steps (a held value is a flat line that jumps at the sample where it changes), never
// interpolated. When there are more samples than pixel columns, each column draws the minimum
// to maximum of its samples, so a one-sample pulse stays visible. Non-finite samples leave gaps.
std::string svgPlot(const std::vector<Trace>& traces, double sampleRate, const std::string& title);

}  // namespace semhost

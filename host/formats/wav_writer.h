#pragma once

#include <string>
#include <vector>

#include "host/trace.h"

namespace semhost {

// A WAVE file of 32-bit IEEE floats (format tag 3, with the fact chunk that non-PCM formats
// carry): one channel per trace, interleaved, sample bits copied unchanged, little-endian. The
// sample rate field holds `sampleRate` rounded to a whole number. All traces must have the same
// length. Throws UserError when the data would not fit the format's 32-bit sizes.
std::string floatWavBytes(const std::vector<const Trace*>& channels, double sampleRate);

}  // namespace semhost

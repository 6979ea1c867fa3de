/*
 * Turns the --at pairs into pin changes that a render can apply in one forward pass. Each time
 * becomes a sample through sampleAt, and each assignment becomes a table index and a typed value;
 * the first bad pair throws, so no partial list comes back. Sorting comes last because
 * BlockSplitter walks the changes with an index that only moves forward.
 */
#include "host/hosting/pin_changes.h"

#include <algorithm>
#include <cmath>

#include "host/common/strict_number.h"
#include "host/common/user_error.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

// Sample counts stay exact in a double, so that seconds x rate and back lose nothing.
constexpr double kMostSamples = 9007199254740992.0;  // 2^53

}  // namespace

std::int64_t sampleAt(double seconds, double rate, const std::string& what) {
  const double samples = std::round(seconds * rate);
  // Negating the range also refuses NaN, which fails both comparisons; the cast below would be
  // undefined for it.
  if (!(samples >= 0.0 && samples <= kMostSamples)) {
    throw UserError(what + " is beyond 2^53 samples at this rate");
  }
  return static_cast<std::int64_t>(samples);
}

std::vector<PinChange> pinChanges(const std::vector<std::string>& at, const PinTableView& pins,
                                  double rate, std::int64_t length, const std::string& run) {
  std::vector<PinChange> changes;
  for (std::size_t i = 0; i + 1 < at.size(); i += 2) {
    const std::string& when = at[i];
    const auto seconds = parseFiniteNumber(when);
    if (!seconds || *seconds < 0.0) {
      throw UserError("--at takes a time in seconds from 0 on, not \"" + echoed(when) + "\"");
    }
    const std::int64_t sample = sampleAt(*seconds, rate, "--at " + when);
    // A change at exactly `length` passes: it comes after the last sample, and renderBlocks
    // applies it once the blocks are done.
    if (sample > length) {
      throw UserError("--at " + when + " is after the end of " + run + " (" +
                      std::to_string(length) + " samples)");
    }
    const auto [name, value] = splitAssignment(at[i + 1], "--at");
    const std::int32_t pin = pinByName(pins, name, PinKind::Settable);
    changes.push_back({sample, parsePinValue(pins.pins()[pin], pin, value)});
  }
  // Stability matters when one pin is set twice at one sample: the value given last must be sent
  // last.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const PinChange& a, const PinChange& b) { return a.sample < b.sample; });
  return changes;
}

}  // namespace semhost

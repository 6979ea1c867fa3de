#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hosting/pin_table_view.h"
#include "host/hosting/render.h"

namespace semhost {

// `seconds` at `rate` as a whole sample, rounded; throws UserError naming `what` beyond 2^53
// samples (where a double stops counting samples exactly).
std::int64_t sampleAt(double seconds, double rate, const std::string& what);

// The changes of --at, given as pairs "SECONDS", "PIN=VALUE", in sample order (changes at one
// sample in the order given). Throws UserError for a time below 0 or after `length` samples
// (`run` names what ends there), and for what pinByName and parsePinValue refuse.
std::vector<PinChange> pinChanges(const std::vector<std::string>& at, const PinTableView& pins,
                                  double rate, std::int64_t length, const std::string& run);

}  // namespace semhost

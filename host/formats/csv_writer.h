#pragma once

#include <string>
#include <vector>

#include "host/trace.h"

namespace semhost {

// One header row ("sample" and the pin names, quoted where a name holds a comma or a quote),
// then one row per sample: its index and each trace's value in the shortest decimal text that
// reads back as the same float ("nan", "inf" and "-inf" for non-finite values). Rows end in a
// line feed. All traces must have the same length.
std::string csvText(const std::vector<Trace>& traces);

}  // namespace semhost

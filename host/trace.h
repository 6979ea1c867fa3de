#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace semhost {

// The samples one audio pin carried during a render, one per sample, as the module saw them
// (inputs) or wrote them (outputs).
struct Trace {
  std::string name;
  bool isOutput = false;
  std::vector<float> samples;
};

}  // namespace semhost

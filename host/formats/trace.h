#pragma once

#include <string>

namespace semhost {

// One audio pin's samples in a render, as the module saw them (inputs) or wrote them (outputs):
// its name and its direction.
struct TraceLabel {
  std::string name;
  bool isOutput = false;
};

}  // namespace semhost

#pragma once

#include <vector>

namespace semhost {

// The floating-point modes a host may have set on the thread that runs a module.
enum class FloatMode {
  FlushToZero,       // results below the normal range become zero
  DenormalsAreZero,  // operands below the normal range count as zero
  RoundDown,
  RoundUp,
  RoundTowardZero,
};

// Every mode but the default one (round to nearest, no flushing), against which they compare.
const std::vector<FloatMode>& nonDefaultFloatModes();
const char* floatModeName(FloatMode mode);

// Sets one mode on this thread for its lifetime (SSE control and status register for flushing,
// the rounding mode of both x87 and SSE), and puts the previous modes back after.
class FloatModeScope {
 public:
  explicit FloatModeScope(FloatMode mode);
  ~FloatModeScope();
  FloatModeScope(const FloatModeScope&) = delete;
  FloatModeScope& operator=(const FloatModeScope&) = delete;

 private:
  unsigned savedControl_;
  int savedRounding_;
};

}  // namespace semhost

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/hosting/module_host.h"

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

// The thread's floating-point control state: MXCSR's control bits (MXCSR & 0xFFC0, not its
// status flags, which any arithmetic sets) and the x87 control word.
struct FloatControl {
  std::uint32_t mxcsr;
  std::uint16_t x87;
  bool operator==(const FloatControl&) const = default;
};
FloatControl currentFloatControl();
void setFloatControl(const FloatControl& control);  // the status flags stay as they are

// Finds the first call into the module that leaves the control state other than it found it,
// and puts the state back after every call, so that the calls after it run as the host set them.
class FloatControlWatch : public CallWatch {
 public:
  void before(const ModuleHost& host) override;
  void after(const ModuleHost& host, const std::string& call) override;
  // "" while no call changed the state; otherwise the call, the state before and after it.
  const std::string& problem() const { return problem_; }

 private:
  FloatControl before_{};
  std::string problem_;
};

}  // namespace semhost

#include "host/commands/validate/helpers/float_modes.h"

#include <xmmintrin.h>

#include <cfenv>

namespace semhost {

namespace {

constexpr unsigned kFlushToZero = 0x8000;     // MXCSR bit 15
constexpr unsigned kDenormalsAreZero = 0x40;  // MXCSR bit 6

}  // namespace

const std::vector<FloatMode>& nonDefaultFloatModes() {
  static const std::vector<FloatMode> modes = {FloatMode::FlushToZero, FloatMode::DenormalsAreZero,
                                               FloatMode::RoundDown, FloatMode::RoundUp,
                                               FloatMode::RoundTowardZero};
  return modes;
}

const char* floatModeName(FloatMode mode) {
  switch (mode) {
    case FloatMode::FlushToZero: return "flush-to-zero";
    case FloatMode::DenormalsAreZero: return "denormals-are-zero";
    case FloatMode::RoundDown: return "rounding down";
    case FloatMode::RoundUp: return "rounding up";
    case FloatMode::RoundTowardZero: return "rounding toward zero";
  }
  return "";
}

FloatModeScope::FloatModeScope(FloatMode mode)
    : savedControl_(_mm_getcsr()), savedRounding_(std::fegetround()) {
  switch (mode) {
    case FloatMode::FlushToZero: _mm_setcsr(savedControl_ | kFlushToZero); break;
    case FloatMode::DenormalsAreZero: _mm_setcsr(savedControl_ | kDenormalsAreZero); break;
    case FloatMode::RoundDown: std::fesetround(FE_DOWNWARD); break;
    case FloatMode::RoundUp: std::fesetround(FE_UPWARD); break;
    case FloatMode::RoundTowardZero: std::fesetround(FE_TOWARDZERO); break;
  }
}

FloatModeScope::~FloatModeScope() {
  std::fesetround(savedRounding_);
  _mm_setcsr(savedControl_);
}

}  // namespace semhost

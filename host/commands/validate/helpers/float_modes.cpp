/*
 * Reads, changes and restores the floating-point control state of the calling thread.
 * FloatModeScope puts one mode in force for a block of code, while FloatControlWatch compares the
 * state around each call into a module, keeps the first difference as text and undoes every one it
 * finds. Both act on thread registers, so a scope or a before/after pair has to begin and end on
 * the same thread.
 */
#include "host/commands/validate/helpers/float_modes.h"

#include <xmmintrin.h>

#include <cfenv>
#include <cstdio>

namespace semhost {

namespace {

constexpr unsigned kFlushToZero = 0x8000;       // MXCSR bit 15
constexpr unsigned kDenormalsAreZero = 0x40;    // MXCSR bit 6
constexpr std::uint32_t kControlBits = 0xFFC0;  // MXCSR below bit 6 holds status flags

std::string controlText(const FloatControl& control) {
  char text[64];
  std::snprintf(text, sizeof text, "MXCSR control 0x%04X, x87 control word 0x%04X",
                static_cast<unsigned>(control.mxcsr), static_cast<unsigned>(control.x87));
  return text;
}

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

FloatControl currentFloatControl() {
  std::uint16_t x87 = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  return {_mm_getcsr() & kControlBits, x87};
}

// Takes the control bits from `control` and the rest from the live register: with 0x1F80 wanted
// and 0x9FA0 live, the result is 0x1FA0, so flush-to-zero goes off and the raised status flag
// stays.
void setFloatControl(const FloatControl& control) {
  _mm_setcsr((_mm_getcsr() & ~kControlBits) | (control.mxcsr & kControlBits));
  const std::uint16_t x87 = control.x87;
  __asm__ volatile("fldcw %0" : : "m"(x87));
}

void FloatControlWatch::before(const ModuleHost&) { before_ = currentFloatControl(); }

void FloatControlWatch::after(const ModuleHost&, const std::string& call) {
  const FloatControl now = currentFloatControl();
  if (now == before_) return;
  // Later changes do not replace the first one in the text, but they are still undone below.
  if (problem_.empty()) {
    problem_ = call + " left the floating-point control state changed: " + controlText(before_) +
               " before, " + controlText(now) + " after";
  }
  setFloatControl(before_);
}

FloatModeScope::~FloatModeScope() {
  // The x87 unit needs this call, as _mm_setcsr does not reach it. The saved MXCSR then goes back
  // whole, so SSE status flags raised during the scope are dropped too.
  std::fesetround(savedRounding_);
  _mm_setcsr(savedControl_);
}

}  // namespace semhost

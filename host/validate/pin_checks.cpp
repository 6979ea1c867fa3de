// Pin descriptions: every index from -1 to past the last, answered ones complete and stable,
// refused ones leaving the caller's record untouched.
#include <climits>
#include <cstring>

#include "host/module_host.h"
#include "host/validate/check.h"

namespace semhost {

namespace {

using vornel::HostCommand;
using vornel::PinDescription;

// Not zero, so a module that merely clears a refused record is caught as well as one that fills it
// in.
constexpr unsigned char kFill = 0xA5;

// The memset reaches padding bytes too, which lets the caller compare whole records with memcmp.
PinDescription filledDescription() {
  PinDescription d;
  std::memset(&d, kFill, sizeof d);
  return d;
}

// Returns an empty string when the description passes. Directions 0, 1 and 3 are accepted, so pin
// 4 with direction 2 gives "pin 4 has direction 2".
std::string answeredProblem(const PinDescription& d, std::size_t index) {
  const std::string pin = "pin " + std::to_string(index);
  if (d.name == nullptr) return pin + " has no name";
  const bool knownDirection = d.direction == 0 || d.direction == 1 || d.direction == 3;
  if (!knownDirection) return pin + " has direction " + std::to_string(d.direction);
  return "";
}

CheckResult pinDescriptions(CheckContext& context) {
  ModuleHost host(context.library);
  if (!host.make()) return fail("makeModule(0, 1) answered null");
  const std::vector<PinDescription> first = host.describePins();
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (std::string p = answeredProblem(first[i], i); !p.empty()) return fail(p);
  }
  // The comparison is by bytes, so a pointer such as the name must be the same address both times,
  // not just lead to equal text. The sizes are compared first to keep memcmp inside both arrays.
  const std::vector<PinDescription> second = host.describePins();
  if (second.size() != first.size() ||
      std::memcmp(first.data(), second.data(), first.size() * sizeof(PinDescription)) != 0) {
    return fail("a second pass over the descriptions answered differently");
  }
  const auto count = static_cast<std::int32_t>(first.size());
  // With 5 pins this asks for -1, 5, 6, 105 and the two extremes of the type; a module without
  // pins must refuse index 0 too.
  for (std::int32_t index : {-1, count, count + 1, count + 100, INT32_MAX, INT32_MIN}) {
    PinDescription d = filledDescription();
    const PinDescription fill = filledDescription();
    const std::intptr_t answer = host.command(HostCommand::GetPinProperties, index, 0, &d);
    const std::string pin = "index " + std::to_string(index);
    if (answer != 0) return fail(pin + " (no pin) answered " + std::to_string(answer));
    if (std::memcmp(&d, &fill, sizeof d) != 0) return fail(pin + " (no pin) wrote the record");
  }
  return pass(std::to_string(count) + " pins described alike twice; -1, " + std::to_string(count) +
              " and beyond refused, record untouched");
}

}  // namespace

std::vector<Check> pinChecks() { return {{"pin descriptions", &pinDescriptions}}; }

}  // namespace semhost

// Pin descriptions: every index from -1 to past the last, answered ones complete and stable,
// refused ones leaving the caller's record untouched; and the declared defaults of the pins the
// host writes, against what their variables hold after open.
#include <climits>
#include <cstring>
#include <optional>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/common/strict_number.h"
#include "host/common/user_error.h"
#include "host/hosting/module_host.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

using vornel::HostCommand;
using vornel::PinDataType;
using vornel::PinDescription;

// A non-zero pattern, so that a module clearing a refused record is caught too; with a fill of 0
// such a write would go unseen.
constexpr unsigned char kFill = 0xA5;

// Fills every byte, so the pointers in the result are not valid addresses: the record serves for
// byte comparison until a module has written it.
PinDescription filledDescription() {
  PinDescription d;
  std::memset(&d, kFill, sizeof d);
  return d;
}

// Direction 2 is rejected although it lies between accepted values, so the test lists the values
// instead of checking a range.
std::string answeredProblem(const PinDescription& d, std::size_t index) {
  const std::string pin = "pin " + std::to_string(index);
  if (d.name == nullptr) return pin + " has no name";
  const bool knownDirection = d.direction == 0 || d.direction == 1 || d.direction == 3;
  if (!knownDirection) return pin + " has direction " + std::to_string(d.direction);
  return "";
}

// Works on an instance that is made but not opened: descriptions have to be available and stable
// at that point already.
CheckResult pinDescriptions(CheckContext& context) {
  ModuleHost host(context.library, hostOptions(context));
  makeForCheck(host, context);
  host.describePins();
  // Held as a copy, so that the second describePins cannot alter what it is compared with.
  const std::vector<PinDescription> first = host.table().descriptions();
  for (std::size_t i = 0; i < first.size(); ++i) {
    if (std::string p = answeredProblem(first[i], i); !p.empty()) return fail(p);
  }
  host.describePins();
  const std::vector<PinDescription> second = host.table().descriptions();
  // Sizes are compared first because memcmp reads first.size() records from both tables. The bytes
  // include the pointers, so a name moved to another address counts as a difference even if its
  // text is equal.
  if (second.size() != first.size() ||
      std::memcmp(first.data(), second.data(), first.size() * sizeof(PinDescription)) != 0) {
    return fail("a second pass over the descriptions answered differently");
  }
  const auto count = static_cast<std::int32_t>(first.size());
  // With 8 pins the indices are -1, 8, 9, 108 and the two extremes of the type, which catches a
  // bounds test that is off by one, ignores the sign or overflows.
  for (std::int32_t index : {-1, count, count + 1, count + 100, INT32_MAX, INT32_MIN}) {
    PinDescription d = filledDescription();
    const PinDescription fill = filledDescription();
    const std::intptr_t answer = host.command(HostCommand::GetPinProperties, index, 0, &d);
    const std::string pin = "index " + std::to_string(index);
    if (answer != 0) return fail(pin + " (no pin) answered " + std::to_string(answer));
    // Checked apart from the answer, since a module can refuse an index and still have written
    // part of the record.
    if (std::memcmp(&d, &fill, sizeof d) != 0) return fail(pin + " (no pin) wrote the record");
  }
  return pass(std::to_string(count) + " pins described alike twice; -1, " + std::to_string(count) +
              " and beyond refused, record untouched");
}

bool isType(const PinDescription& d, PinDataType type) {
  return d.dataType == static_cast<std::int32_t>(type);
}

// Pins whose variable holds a number the host writes: enumeration, integer and float inputs and
// parameters. Text and audio variables hold addresses that only the host gives.
bool holdsHostNumber(const PinDescription& d) {
  // The null tests are what lets declaredValue build a string from defaultText and heldValue read
  // through variable without testing again; both must be called only for pins that pass here.
  const bool numeric = isType(d, PinDataType::Enumeration) || isType(d, PinDataType::Byte) ||
                       isType(d, PinDataType::Word) || isType(d, PinDataType::Float);
  return numeric && d.variable != nullptr && d.defaultText != nullptr &&
         d.direction != static_cast<std::int32_t>(vornel::PinDirection::Output);
}

// The declared default as the value the variable would hold, or nothing when the text is no
// value of the pin's type. Integers compare in the variable's width.
std::optional<double> declaredValue(const PinDescription& d, std::int32_t pin) {
  const std::string text = d.defaultText;
  if (isType(d, PinDataType::Float) || isType(d, PinDataType::Enumeration)) {
    try {
      const PinValue value = parsePinValue(d, pin, text);
      return isType(d, PinDataType::Float) ? value.number : value.choice;
    } catch (const UserError&) {
      // A default that cannot be parsed becomes an empty result, which declaredDefaults reports as
      // a difference, instead of an exception that would end the check at this pin.
      return std::nullopt;
    }
  }
  // Parsed over the full 64-bit range and narrowed afterwards, so that the text wraps as the
  // variable does: for a Byte pin "300" becomes 44 and "-1" becomes 255, and for a Word pin
  // "4294967295" becomes -1.
  const auto number = parseWholeNumber(text, INT64_MIN, INT64_MAX);
  if (!number) return std::nullopt;
  if (isType(d, PinDataType::Byte)) return static_cast<std::uint8_t>(*number);
  return static_cast<std::int32_t>(*number);
}

// Reads as many bytes as the pin's type occupies: four for a float, two for an enumeration, one
// for a Byte and four for a Word. A double holds each of these exactly, so the comparison loses
// nothing. Any other type would fall through to the Word case.
double heldValue(const PinDescription& d) {
  if (isType(d, PinDataType::Float)) {
    float value;
    std::memcpy(&value, d.variable, sizeof value);
    return value;
  }
  // Reading four bytes here would mix in whatever lies behind the 16-bit choice.
  if (isType(d, PinDataType::Enumeration)) {
    std::int16_t choice;
    std::memcpy(&choice, d.variable, sizeof choice);
    return choice;
  }
  if (isType(d, PinDataType::Byte)) return *static_cast<const std::uint8_t*>(d.variable);
  std::int32_t word;
  std::memcpy(&word, d.variable, sizeof word);
  return word;
}

// A value as the pin shows it: a number, with the choice's name for an enumeration.
std::string valueText(const PinDescription& d, double value) {
  char text[32];
  // Nine significant digits are enough to tell any two different floats apart.
  std::snprintf(text, sizeof text, "%.9g", value);
  std::string shown = text;
  const std::vector<std::string> choices = choicesOf(d);
  // With three choices, 0 to 2 get a name, while -1 or 3 is shown as a bare number. NaN fails both
  // comparisons, so it never reaches the cast to an index.
  if (value >= 0 && value < static_cast<double>(choices.size())) {
    shown += " (" + choices[static_cast<std::size_t>(value)] + ")";
  }
  return shown;
}

// NaN differs from itself under ==, so a default of NaN held as NaN needs the second test to count
// as equal.
bool sameValue(double a, double b) { return a == b || (a != a && b != b); }

// Collects every mismatch before answering, so one run names all the pins concerned. Mismatches
// give a warning, not a failure.
CheckResult declaredDefaults(CheckContext& context) {
  HostOptions options = hostOptions(context);
  options.dataDirectory = context.scratchDirectory;
  ModuleHost host(context.library, options);
  makeForCheck(host, context);
  // The variables are read straight after this, with no block run and no pin set in between, as
  // either could change what the module put there. The list of sample rates must not be empty.
  host.start(static_cast<float>(context.sampleRates.front()), 1024);
  std::string differences;
  int compared = 0;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const PinDescription& d = host.pins()[i];
    if (!holdsHostNumber(d)) continue;
    // Counted before the comparison, so the number in the pass text is that of the pins examined.
    ++compared;
    const auto pin = static_cast<std::int32_t>(i);
    const auto declared = declaredValue(d, pin);
    const double held = heldValue(d);
    // A default without a value in the pin's type can never match and always goes on to be
    // reported.
    if (declared && sameValue(*declared, held)) continue;
    if (!differences.empty()) differences += "; ";
    differences += quotedPinName(host, pin) + " declares default ";
    differences += declared
                       ? valueText(d, *declared)
                       : "\"" + std::string(d.defaultText) + "\", which is no value of its type,";
    differences += " but its variable holds " + valueText(d, held) + " after open";
  }
  // Closed only after the loop, because heldValue reads through the pins' variable pointers while
  // the instance is alive.
  host.close();
  if (!differences.empty()) return warn(differences);
  return pass(std::to_string(compared) +
              " enumeration, integer and float pins hold their declared defaults after open");
}

}  // namespace

// Both checks make their own instance, so neither depends on the other or on their order in this
// table.
std::vector<Check> pinChecks() {
  return {
      {"pin-descriptions",
       "every described pin has a name and a known direction, a second pass answers alike, and "
       "refused indices leave the caller's record untouched",
       1, &pinDescriptions},
      {"declared-defaults",
       "the enumeration, integer and float variables of inputs and parameters hold their declared "
       "defaults after open, before any announcement (a WARN names each that does not)",
       1, &declaredDefaults},
  };
}

}  // namespace semhost

/*
 * Turns the text of an option into a number or throws a UserError. Each reader hands the text to a
 * strict parser that answers nothing on bad input, and refuseOptionValue() words the error for all
 * of them. As that function never returns, the value is sure to be there when it is dereferenced.
 */
#include "host/common/number_option.h"

#include "host/common/strict_number.h"
#include "host/common/user_error.h"

namespace semhost {

void refuseOptionValue(const std::string& option, const std::string& what,
                       const std::string& text) {
  throw UserError(option + " takes " + what + ", not \"" + echoed(text) + "\"");
}

double finiteNumberOption(const std::string& option, const std::string& text) {
  const auto value = parseFiniteNumber(text);
  if (!value) refuseOptionValue(option, "a number", text);
  return *value;
}

// Both bounds are allowed and appear in the error: 0 for --block is refused with "a whole number
// from 1 to 1048576".
std::int64_t wholeNumberOption(const std::string& option, const std::string& text,
                               std::int64_t lowest, std::int64_t highest) {
  const auto value = parseWholeNumber(text, lowest, highest);
  if (!value) {
    refuseOptionValue(
        option, "a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest),
        text);
  }
  return *value;
}

std::uint64_t unsignedNumberOption(const std::string& option, const std::string& text) {
  const auto value = parseUnsignedNumber(text);
  if (!value) refuseOptionValue(option, "a whole number from 0 to 2^64 - 1", text);
  return *value;
}

std::int32_t blockSizeOption(const std::string& text) {
  return static_cast<std::int32_t>(wholeNumberOption("--block", text, 1, 1 << 20));
}

// The lowest value is 1, so a typed 0 is an error and cannot ask for no limit. The highest,
// 86400000, fits the 32 bits it is cast to.
void addCallTimeoutOption(CLI::App& app, std::uint32_t& milliseconds) {
  addNumberOption(app, "--call-timeout-ms",
                  "End the run (status 3) when a call into the module has not returned after "
                  "this many milliseconds (default: no limit)",
                  [&milliseconds](const std::string& t) {
                    milliseconds = static_cast<std::uint32_t>(
                        wholeNumberOption("--call-timeout-ms", t, 1, 86400000));
                  });
}

}  // namespace semhost

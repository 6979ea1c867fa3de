#pragma once

#include <cstdint>
#include <string>

namespace semhost {

// The value of a command-line option that takes a number, read whole (strict_number.h). Every
// other text throws one form of UserError: `OPTION takes WHAT, not "TEXT"`.

// A finite number.
double finiteNumberOption(const std::string& option, const std::string& text);

// A whole number from `lowest` to `highest`.
std::int64_t wholeNumberOption(const std::string& option, const std::string& text,
                               std::int64_t lowest, std::int64_t highest);

// A whole number from 0 to 2^64 - 1.
std::uint64_t unsignedNumberOption(const std::string& option, const std::string& text);

// The error of an option's value that is not what it takes (`what`: "a number", "rates in Hz").
[[noreturn]] void refuseOptionValue(const std::string& option, const std::string& what,
                                    const std::string& text);

}  // namespace semhost

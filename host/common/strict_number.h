#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace semhost {

// Numbers typed by users (options, --set values, generator arguments) are read whole: spaces and
// tabs may surround them, and nothing else may. A number is an optional sign, decimal digits
// with an optional point, and an optional exponent; whole numbers have digits only.

// A finite number, or nothing.
std::optional<double> parseFiniteNumber(std::string_view text);

// A 32-bit float as the nearest float to the decimal text; "inf", "-inf" and "nan" are taken too
// (a pin may be given any float value). Nothing for other text.
std::optional<float> parseFloatValue(std::string_view text);

// A whole number from `lowest` to `highest`, or nothing (other text, or out of that range).
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t lowest,
                                             std::int64_t highest);
std::optional<std::uint64_t> parseUnsignedNumber(std::string_view text);

}  // namespace semhost

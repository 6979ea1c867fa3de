#include "host/common/strict_number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace semhost {

namespace {

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The number's text without its spaces and without a leading '+' (from_chars takes '-' only);
// empty when nothing follows the '+' or another sign does.
std::string_view numberText(std::string_view text) {
  text = trimmed(text);
  if (text.empty() || text.front() != '+') return text;
  text.remove_prefix(1);
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) return {};
  return text;
}

// from_chars over all of `text`: nothing unless every character is part of the number and the
// value is in the type's range.
template <typename Number>
std::optional<Number> readWhole(std::string_view text) {
  text = numberText(text);
  if (text.empty()) return std::nullopt;
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<double> parseFiniteNumber(std::string_view text) {
  const auto value = readWhole<double>(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<float> parseFloatValue(std::string_view text) { return readWhole<float>(text); }

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t lowest,
                                             std::int64_t highest) {
  const auto value = readWhole<std::int64_t>(text);
  if (!value || *value < lowest || *value > highest) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> parseUnsignedNumber(std::string_view text) {
  // from_chars for an unsigned type refuses a '-' sign, so "-1" is no number here.
  return readWhole<std::uint64_t>(text);
}

}  // namespace semhost

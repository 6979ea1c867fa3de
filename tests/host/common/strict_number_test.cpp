// Numbers typed by users are read whole: spaces around them, nothing else.
#include <gtest/gtest.h>

#include <cmath>

#include "host/common/strict_number.h"

namespace {

using semhost::parseFiniteNumber;
using semhost::parseUnsignedNumber;
using semhost::parseWholeNumber;

// Texts are parsed as finite, whole, unsigned and float numbers, and an empty optional stands for
// a refusal. The tables pair accepted spellings with near misses, so loosening a parser shows up
// as a value where none is expected.
TEST(StrictNumbers, FiniteNumbersAreReadWhole) {
  // Spaces and tabs around a number are dropped, but a line feed is not. "1e999" is too large for
  // a double and is refused, not turned into infinity.
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"4", 4.0},     {" 4", 4.0},     {"4 ", 4.0},   {"\t4\t", 4.0},      {"+4", 4.0},
      {"-0.5", -0.5}, {"1e3", 1000.0}, {".25", 0.25}, {"44100.", 44100.0}, {"", {}},
      {" ", {}},      {"4x", {}},      {"4 4", {}},   {"abc", {}},         {"++4", {}},
      {"+-4", {}},    {"0x10", {}},    {"inf", {}},   {"nan", {}},         {"1e999", {}},
      {"4\n", {}},    {"1,5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseFiniteNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(StrictNumbers, WholeNumbersInTheirRange) {
  EXPECT_EQ(parseWholeNumber(" 7 ", 1, 10), 7);
  EXPECT_EQ(parseWholeNumber("10", 1, 10), 10);
  // "7.0" is refused for its spelling, though its value is whole and in range; the last text
  // exceeds 64 bits.
  for (const char* bad : {"0", "11", "7.0", "1e1", "-", "", "99999999999999999999"}) {
    EXPECT_EQ(parseWholeNumber(bad, 1, 10), std::nullopt) << bad;
  }
  EXPECT_EQ(parseUnsignedNumber("18446744073709551615"), 18446744073709551615ull);
  for (const char* bad : {"-1", "18446744073709551616", "1.5", " "}) {
    EXPECT_EQ(parseUnsignedNumber(bad), std::nullopt) << bad;
  }
}

TEST(StrictNumbers, FloatValuesTakeTheNonFiniteWords) {
  EXPECT_EQ(semhost::parseFloatValue(" 3.9 "), 3.9f);
  EXPECT_EQ(semhost::parseFloatValue("-inf"), -INFINITY);
  // NaN is unequal even to itself, so it cannot be compared as the values above are.
  EXPECT_TRUE(std::isnan(*semhost::parseFloatValue("nan")));
  EXPECT_EQ(semhost::parseFloatValue("3.9f"), std::nullopt);
}

}  // namespace

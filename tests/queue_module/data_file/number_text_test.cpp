// The number text of the data file: exact texts of slot values, exact bits of value tokens, and
// the write position. Expectations come from literal texts, from an exact decimal reference in
// this file (big numbers in base 10^9, multiplications only), or, for the product with 0.1f, from
// the hardware's IEEE arithmetic in the default floating-point environment.
#include "queue_module/data_file/number_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfenv>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tests/queue_module/engine/fp_mode.h"

namespace vornel {
namespace {

std::uint32_t bitsOf(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint64_t bitsOf(double d) { return std::bit_cast<std::uint64_t>(d); }
float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }
double doubleOf(std::uint64_t bits) { return std::bit_cast<double>(bits); }

std::string slotText(std::uint32_t bits) {
  char buffer[kMaxSlotTextLength];
  return std::string(buffer, writeSlotText(buffer, bits));
}

// The token is handed over in a buffer of exactly its length, without a terminator.
class Token {
 public:
  explicit Token(const std::string& text) : size_(text.size()), data_(new char[text.size() + 1]) {
    std::memcpy(data_.get(), text.data(), text.size());
  }
  const char* begin() const { return data_.get(); }
  const char* end() const { return data_.get() + size_; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

std::uint64_t doubleBitsOf(const std::string& text) {
  const Token token(text);
  return parseDoubleBits(token.begin(), token.end());
}

std::uint32_t slotBitsOf(const std::string& text) {
  const Token token(text);
  return parseSlotBits(token.begin(), token.end());
}

// ---------------------------------------------------------------------------------------------
// Exact decimal reference.

// The exact decimal expansion of a binary value: integer digits (no leading zeros, "0" for none)
// and all fraction digits.
struct ExactDecimal {
  std::string integer;
  std::string fraction;
};

// significand * 2^exponent2, exactly: a big number in base 10^9 multiplied by powers of 2 (or,
// for negative exponents, by powers of 5 with the point moved left by -exponent2 places).
ExactDecimal exactDecimal(std::uint64_t significand, int exponent2) {
  constexpr std::uint32_t kBase = 1000000000;
  std::vector<std::uint32_t> limbs;
  for (; significand != 0; significand /= kBase) limbs.push_back(significand % kBase);
  auto multiply = [&](std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::uint32_t& limb : limbs) {
      carry += std::uint64_t{limb} * factor;
      limb = static_cast<std::uint32_t>(carry % kBase);
      carry /= kBase;
    }
    for (; carry != 0; carry /= kBase) limbs.push_back(carry % kBase);
  };
  std::size_t fractionDigits = 0;
  if (exponent2 >= 0) {
    for (int k = exponent2; k > 0; k -= 29) multiply(1u << std::min(k, 29));
  } else {
    constexpr std::uint32_t kFivePow13 = 1220703125;
    for (int k = -exponent2; k > 0; k -= 13) {
      std::uint32_t power = 1;
      for (int i = 0; i < std::min(k, 13); ++i) power *= 5;
      multiply(k >= 13 ? kFivePow13 : power);
    }
    fractionDigits = static_cast<std::size_t>(-exponent2);
  }
  std::string digits;
  for (auto it = limbs.rbegin(); it != limbs.rend(); ++it) {
    std::string chunk = std::to_string(*it);
    if (it != limbs.rbegin()) chunk.insert(0, 9 - chunk.size(), '0');
    digits += chunk;
  }
  if (digits.size() < fractionDigits + 1) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
  const std::size_t point = digits.size() - fractionDigits;
  std::size_t first = 0;
  while (first + 1 < point && digits[first] == '0') ++first;
  return {digits.substr(first, point - first), digits.substr(point)};
}

std::string decimalText(bool negative, const ExactDecimal& value) {
  return (negative ? "-" : "") + value.integer + "." + value.fraction;
}

// Keeps digits[0, keep), rounding half away from zero; the digits after `keep` become zeros.
// Answers true when the carry added a leading digit.
bool roundHalfAway(std::string& digits, std::size_t keep) {
  if (keep >= digits.size()) return false;
  const bool up = digits[keep] >= '5';
  std::fill(digits.begin() + static_cast<std::ptrdiff_t>(keep), digits.end(), '0');
  if (!up) return false;
  for (std::size_t i = keep; i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  digits.insert(0, 1, '1');
  return true;
}

// The slot text by the rule itself: the exact value times 10, rounded to 17 significant digits,
// then to six decimals, halves away from zero both times. Finite slots only.
std::string referenceSlotText(std::uint32_t bits) {
  const std::uint32_t field = (bits >> 23) & 255u;
  const std::uint32_t fraction = bits & 0x7FFFFFu;
  if (field == 0 && fraction == 0) return "0.000000";
  const std::uint64_t significand = field == 0 ? fraction : fraction | 0x800000u;
  const int exponent2 = (field == 0 ? 1 : static_cast<int>(field)) - 150;
  const ExactDecimal exact = exactDecimal(10 * significand, exponent2);
  std::string digits = exact.integer + exact.fraction;
  std::size_t point = exact.integer.size();
  const std::size_t firstNonzero = digits.find_first_not_of('0');
  if (roundHalfAway(digits, firstNonzero + 17)) ++point;
  if (roundHalfAway(digits, point + 6)) ++point;
  digits.resize(std::max(digits.size(), point + 6), '0');
  std::string integer = digits.substr(0, point);
  integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size() - 1));
  return ((bits >> 31) != 0 ? "-" : "") + integer + "." + digits.substr(point, 6);
}

// The exact decimal of a finite double, and of the midpoint between it and the next double up
// in magnitude.
ExactDecimal exactDouble(std::uint64_t magnitudeBits) {
  const std::uint64_t field = magnitudeBits >> 52;
  const std::uint64_t fraction = magnitudeBits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  return exactDecimal(significand, static_cast<int>(field == 0 ? 1 : field) - 1075);
}

ExactDecimal midpointAbove(std::uint64_t magnitudeBits) {
  const std::uint64_t field = magnitudeBits >> 52;
  const std::uint64_t fraction = magnitudeBits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t significand = field == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  return exactDecimal(2 * significand + 1, static_cast<int>(field == 0 ? 1 : field) - 1076);
}

// The slot that the hardware computes from a double: fl32(fl64(d * 0.1f)). The test runs in the
// default environment (round to nearest, no flushing) on SSE2 arithmetic.
std::uint32_t ieeeSlotOf(std::uint64_t doubleBits) {
  const volatile double tenth = 0.1f;
  const volatile double product = doubleOf(doubleBits) * tenth;
  return bitsOf(static_cast<float>(product));
}

std::uint32_t randomFiniteFloatBits(std::mt19937& random) {
  for (;;) {
    const std::uint32_t bits = static_cast<std::uint32_t>(random());
    if ((bits & 0x7F800000u) != 0x7F800000u) return bits;
  }
}

// ---------------------------------------------------------------------------------------------
// Writer.

struct SlotCase {
  std::uint32_t bits;
  const char* text;
};

TEST(WriteSlotText, KnownTexts) {
  const SlotCase cases[] = {
      {bitsOf(0.5f), "5.000000"},
      {bitsOf(-0.25f), "-2.500000"},
      {bitsOf(1.5f), "15.000000"},
      {bitsOf(0.0f), "0.000000"},
      {bitsOf(-0.0f), "0.000000"},
      {bitsOf(-1e-8f), "-0.000000"},
      {bitsOf(1e-8f), "0.000000"},
      {0x00000001u, "0.000000"},  // smallest subnormal
      {0x80000001u, "-0.000000"},
      {0x00800000u, "0.000000"},   // smallest normal
      {bitsOf(0.1f), "1.000000"},  // 1.00000001490116...
      {bitsOf(-123456.789f), "-1234567.890625"},
      {bitsOf(16777216.0f), "167772160.000000"},
      {bitsOf(1e10f), "100000000000.000000"},
      {bitsOf(FLT_MAX), "3402823466385288600000000000000000000000.000000"},
      {bitsOf(-FLT_MAX), "-3402823466385288600000000000000000000000.000000"},
      // 10 * 2^60 = 11529215046068469760: 20 digits, the 18th (7) rounds the 17th up.
      {bitsOf(1152921504606846976.0f), "11529215046068470000.000000"},
      // 10 * 2^56 = 720575940379279360: 18 digits, the 18th (0) leaves them.
      {bitsOf(72057594037927936.0f), "720575940379279360.000000"},
      // 10 * 2^100 = 12676506002282294014967032053760
      {bitsOf(1267650600228229401496703205376.0f), "12676506002282294000000000000000.000000"},
  };
  for (const SlotCase& c : cases) EXPECT_EQ(slotText(c.bits), c.text) << std::hex << c.bits;
}

TEST(WriteSlotText, HalvesAtTheSixthDecimalGoAwayFromZero) {
  // Slots of odd / 256 are exact halves at the sixth decimal once scaled by 10.
  const SlotCase cases[] = {
      {bitsOf(0.00390625f), "0.039063"},            // 0.0390625
      {bitsOf(-0.00390625f), "-0.039063"},          //
      {bitsOf(3.0f / 256), "0.117188"},             // 0.1171875
      {bitsOf(-5.0f / 256), "-0.195313"},           // -0.1953125
      {bitsOf(1001.0f / 256), "39.101563"},         // 39.1015625
      {bitsOf(8388607.0f / 256), "327679.960938"},  // 327679.9609375
  };
  for (const SlotCase& c : cases) EXPECT_EQ(slotText(c.bits), c.text) << std::hex << c.bits;
}

TEST(WriteSlotText, NonFiniteForms) {
  const SlotCase cases[] = {
      {0x7F800000u, "1.#INF00"},  {0xFF800000u, "-1.#INF00"},
      {0xFFC00000u, "-1.#IND00"},  // the default NaN
      {0x7FC00000u, "1.#QNAN0"},  {0xFFC00001u, "-1.#QNAN0"},
      {0x7FFFFFFFu, "1.#QNAN0"},  {0xFFFFFFFFu, "-1.#QNAN0"},
      {0x7F800001u, "1.#QNAN0"},  // signalling: quieted by the product, still not the default
      {0xFF800001u, "-1.#QNAN0"}, {0xFFA00000u, "-1.#QNAN0"},
  };
  for (const SlotCase& c : cases) EXPECT_EQ(slotText(c.bits), c.text) << std::hex << c.bits;
}

// Boundary values: every power of two with its neighbours, the subnormal range, the exact halves
// at the 17th significant digit (10 * odd * 2^-18 in [1, 10) has 18 digits ending in 5), and the
// largest values.
std::vector<std::uint32_t> boundarySlots() {
  std::vector<std::uint32_t> slots;
  for (std::uint32_t field = 0; field < 255; ++field) {
    for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      slots.push_back(field << 23 | fraction);
      slots.push_back(0x80000000u | field << 23 | fraction);
    }
  }
  for (std::uint32_t odd = 26215; odd < 262144; odd += 2 * 997) {
    slots.push_back(bitsOf(static_cast<float>(odd) / 262144.0f));  // 10 * odd * 2^-18, exact
  }
  for (std::uint32_t m = 1; m < 2000; ++m) slots.push_back(bitsOf(static_cast<float>(m) / 256));
  return slots;
}

TEST(WriteSlotText, MatchesExactReferenceOnBoundaryValues) {
  for (std::uint32_t bits : boundarySlots()) {
    ASSERT_EQ(slotText(bits), referenceSlotText(bits)) << std::hex << bits;
  }
}

TEST(WriteSlotText, MatchesExactReferenceOnRandomFloats) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (int i = 0; i < 1000000; ++i) {
    const std::uint32_t bits = bitsOf(audio(random));
    ASSERT_EQ(slotText(bits), referenceSlotText(bits)) << std::hex << bits;
  }
  for (int i = 0; i < 2000000; ++i) {
    const std::uint32_t bits = randomFiniteFloatBits(random);
    ASSERT_EQ(slotText(bits), referenceSlotText(bits)) << std::hex << bits;
  }
}

TEST(WriteSlotText, LongestTextFitsTheBound) {
  EXPECT_EQ(slotText(bitsOf(-FLT_MAX)).size(), kMaxSlotTextLength);
  std::size_t longest = 0;
  for (std::uint32_t bits : boundarySlots()) longest = std::max(longest, slotText(bits).size());
  EXPECT_EQ(longest, kMaxSlotTextLength);
}

TEST(WriteInt32, PlainSignedDecimal) {
  const struct {
    std::int32_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {1, "1"},
               {-1, "-1"},
               {9, "9"},
               {10, "10"},
               {-100000, "-100000"},
               {2147483647, "2147483647"},
               {-2147483647 - 1, "-2147483648"}};
  for (const auto& c : cases) {
    char buffer[kMaxInt32TextLength];
    EXPECT_EQ(std::string(buffer, writeInt32(buffer, c.value)), c.text);
  }
}

// ---------------------------------------------------------------------------------------------
// Write position.

TEST(ParseWritePosition, AtolRulesWrappingModulo2To32) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"-7", -7},
      {" \t\n\v\f\r12", 12},
      {"12abc", 12},
      {"12 34", 12},
      {"3.9", 3},
      {"", 0},
      {"-", 0},
      {"--7", 0},
      {"- 7", 0},
      {"+-7", 0},
      {"x12", 0},
      {"4294967297", 1},                // 2^32 + 1
      {"2147483648", -2147483647 - 1},  // 2^31
      {"-2147483649", 2147483647},
      {"4294967296", 0},
      {"-4294967295", 1},
      {"00000000000000000000000042", 42},
      // 10^20 - 1 = 99999999999999999999 = 23283064365 * 2^32 + 1661992959 (exact).
      {"99999999999999999999", 1661992959},
  };
  for (const auto& c : cases) {
    const Token token(c.text);
    EXPECT_EQ(parseWritePosition(token.begin(), token.end()), c.value) << '"' << c.text << '"';
  }
}

TEST(NumberReaders, ReadNothingAtOrPastTheEnd) {
  const char text[] = "  12345e3";
  const char* const end = text + 4;  // "  12"; the next characters would change every result
  EXPECT_EQ(parseWritePosition(text, end), 12);
  EXPECT_EQ(parseDoubleBits(text, end), bitsOf(12.0));
  const char exponent[] = "1e5";
  EXPECT_EQ(parseDoubleBits(exponent, exponent + 2), bitsOf(1.0));  // "1e" has no exponent digits
  const char sign[] = "-5";
  EXPECT_EQ(parseDoubleBits(sign, sign + 1), bitsOf(0.0));
  EXPECT_EQ(parseWritePosition(sign, sign + 1), 0);
  EXPECT_EQ(parseDoubleBits(text, text), bitsOf(0.0));
}

// ---------------------------------------------------------------------------------------------
// Value tokens to doubles.

struct DoubleCase {
  std::string text;
  std::uint64_t bits;
};

TEST(ParseDoubleBits, AtofSyntax) {
  const DoubleCase cases[] = {
      {"1d3", bitsOf(1000.0)},
      {"1D3", bitsOf(1000.0)},
      {"1e3", bitsOf(1000.0)},
      {"1E+3", bitsOf(1000.0)},
      {"25d-2", bitsOf(0.25)},
      {"1e", bitsOf(1.0)},
      {"1e+", bitsOf(1.0)},
      {"1e-", bitsOf(1.0)},
      {"1ex", bitsOf(1.0)},
      {"1d+x", bitsOf(1.0)},
      {"1e5e5", bitsOf(100000.0)},
      {"1e0010", bitsOf(1e10)},
      {".5", bitsOf(0.5)},
      {"5.", bitsOf(5.0)},
      {"-.5", bitsOf(-0.5)},
      {"+2.5", bitsOf(2.5)},
      {" \t\n\v\f\r2.5", bitsOf(2.5)},
      {"2.5 7", bitsOf(2.5)},
      {"1.5.5", bitsOf(1.5)},
      {"5.000000", bitsOf(5.0)},
      {"-2.500000", bitsOf(-2.5)},
      {"-0", bitsOf(-0.0)},
      {"-0.000000", bitsOf(-0.0)},
      {"-0e999999", bitsOf(-0.0)},
      {"0.000000", bitsOf(0.0)},
      {"", bitsOf(0.0)},
      {".", bitsOf(0.0)},
      {"-", bitsOf(0.0)},
      {"+.e1", bitsOf(0.0)},
      {"e5", bitsOf(0.0)},
      {"inf", bitsOf(0.0)},
      {"-inf", bitsOf(0.0)},
      {"nan", bitsOf(0.0)},
      {"0x1p3", bitsOf(0.0)},
      {"1.#INF00", bitsOf(1.0)},
      {"-1.#INF00", bitsOf(-1.0)},
      {"-1.#IND00", bitsOf(-1.0)},
      {"1.#QNAN0", bitsOf(1.0)},
      {"- 1", bitsOf(0.0)},
      {"1e400", bitsOf(std::numeric_limits<double>::infinity())},
      {"-1e400", bitsOf(-std::numeric_limits<double>::infinity())},
      {"1e-400", bitsOf(0.0)},
      {"-1e-400", bitsOf(-0.0)},
      {"1e99999999999999999999999", bitsOf(std::numeric_limits<double>::infinity())},
      {"1e-99999999999999999999999", bitsOf(0.0)},
      {"4294967297", bitsOf(4294967297.0)},
      {"9007199254740993", bitsOf(9007199254740992.0)},  // 2^53 + 1: a tie, toward zero
      {"-9007199254740993", bitsOf(-9007199254740992.0)},
      {"9007199254740995", bitsOf(9007199254740994.0)},  // to even would give ...996
      {"18446744073709551615", bitsOf(18446744073709551616.0)},
      // Ties with a few decimals: spacing 1, 0.5 and 0.25 below 2^53, 2^52 and 2^51.
      {"4503599627370497.5", bitsOf(4503599627370497.0)},
      {"-4503599627370497.5", bitsOf(-4503599627370497.0)},
      {"2251799813685248.75", bitsOf(2251799813685248.5)},
      {"1125899906842624.375", bitsOf(1125899906842624.25)},
      {"1125899906842624.3750000000000000001", bitsOf(1125899906842624.5)},
      // At most 19 digits just above a midpoint, closer to it than 2^-64 of the value: the bits
      // that decide the rounding are all 0 and only the rest of the division or product shows
      // that the value is above the tie.
      {"4096.0000742897696", bitsOf(0x10000004de6022p-40)},
      {"-4096.0001963600821", bitsOf(-0x1000000cde6022p-40)},
      {"1000000000000001065e2", bitsOf(0x15af1d78b58c47p+14)},
      {"1000000000000006357e3", bitsOf(0x1b1ae4d6e2ef81p+17)},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(doubleBitsOf(c.text), c.bits) << '"' << c.text << '"';
}

TEST(ParseDoubleBits, LongTokensAndLargeExponents) {
  const std::string zeros(10000, '0');
  const DoubleCase cases[] = {
      {"1" + zeros + "e-10000", bitsOf(1.0)},
      {"0." + zeros + "25e10001", bitsOf(2.5)},
      {zeros + "3.5" + zeros, bitsOf(3.5)},
      {"1" + zeros, bitsOf(std::numeric_limits<double>::infinity())},
      {"0." + zeros + "1", bitsOf(0.0)},
      {"-0." + zeros + "1", bitsOf(-0.0)},
      {"0." + zeros + "1e99999999999999999999", bitsOf(std::numeric_limits<double>::infinity())},
      {"1" + zeros + "e-99999999999999999999", bitsOf(0.0)},
      // 2^53 + 1 followed by a nonzero digit far to the right: above the tie.
      {"9007199254740993." + zeros + "1", bitsOf(9007199254740994.0)},
      {"9007199254740993" + zeros + "1e-10001", bitsOf(9007199254740994.0)},
      {"9007199254740993" + zeros + "e-10000", bitsOf(9007199254740992.0)},
  };
  for (const DoubleCase& c : cases) {
    EXPECT_EQ(doubleBitsOf(c.text), c.bits)
        << c.text.substr(0, 40) << "... (" << c.text.size() << " characters)";
  }
}

std::string justAbove(const ExactDecimal& value) {
  return decimalText(false, value) + std::string(900, '0') + "1";
}

// At the ends of the range: the midpoint above DBL_MAX, the one below the smallest subnormal,
// and the one between the largest subnormal and the smallest normal.
TEST(ParseDoubleBits, HalfwayCasesAtTheRangeEndsGoTowardZero) {
  const std::uint64_t kMax = bitsOf(DBL_MAX);
  const std::uint64_t kInfinity = bitsOf(std::numeric_limits<double>::infinity());
  const std::string aboveMax = decimalText(false, midpointAbove(kMax));
  EXPECT_EQ(doubleBitsOf(aboveMax), kMax);
  EXPECT_EQ(doubleBitsOf("-" + aboveMax), kMax | std::uint64_t{1} << 63);
  EXPECT_EQ(doubleBitsOf(justAbove(midpointAbove(kMax))), kInfinity);
  const std::string belowSmallest = decimalText(false, midpointAbove(0));  // 2^-1075
  EXPECT_EQ(doubleBitsOf(belowSmallest), 0u);
  EXPECT_EQ(doubleBitsOf("-" + belowSmallest), std::uint64_t{1} << 63);
  EXPECT_EQ(doubleBitsOf(justAbove(midpointAbove(0))), 1u);
  const std::uint64_t kLargestSubnormal = (std::uint64_t{1} << 52) - 1;
  EXPECT_EQ(doubleBitsOf(decimalText(false, midpointAbove(kLargestSubnormal))), kLargestSubnormal);
  EXPECT_EQ(doubleBitsOf(justAbove(midpointAbove(kLargestSubnormal))), kLargestSubnormal + 1);
}

// The text with every digit after the 17th significant one set to 0.
std::string belowFrom17thDigit(std::string text) {
  int significant = 0;
  for (char& c : text) {
    if (c < '0' || c > '9') continue;
    if (significant != 0 || c != '0') ++significant;
    if (significant > 17) c = '0';
  }
  return text;
}

// For random doubles d of every magnitude: the exact decimal of d reads as d; the exact midpoint
// to the next double reads as d (toward zero); the midpoint plus a digit 1 far to the right reads
// as the next double; the midpoint with its digits after the 17th set to 0 (below it) reads as d.
TEST(ParseDoubleBits, ExactDecimalsAndMidpointsOfRandomDoubles) {
  std::mt19937_64 random(1075);
  for (int i = 0; i < 3000; ++i) {
    std::uint64_t bits = random() & ~(std::uint64_t{1} << 63);
    if (i % 3 == 0) bits &= (std::uint64_t{1} << 58) - 1;  // many subnormals and tiny normals
    if ((bits >> 52) >= 2046) continue;
    const bool negative = i % 2 != 0;
    const std::uint64_t sign = negative ? std::uint64_t{1} << 63 : 0;
    const ExactDecimal midpoint = midpointAbove(bits);
    const std::string midpointText = decimalText(negative, midpoint);
    ASSERT_EQ(doubleBitsOf(decimalText(negative, exactDouble(bits))), sign | bits);
    ASSERT_EQ(doubleBitsOf(midpointText), sign | bits) << midpointText;
    ASSERT_EQ(doubleBitsOf(midpointText + "00000000000000000000001"), sign | (bits + 1));
    ASSERT_EQ(doubleBitsOf(belowFrom17thDigit(midpointText)), sign | bits) << midpointText;
  }
}

// ---------------------------------------------------------------------------------------------
// Value tokens to slots.

TEST(ParseSlotBits, DataFileTokens) {
  const struct {
    const char* text;
    std::uint32_t bits;
  } cases[] = {
      {"5.000000", bitsOf(0.5f)},
      {"-2.500000", bitsOf(-0.25f)},
      {"15.000000", bitsOf(1.5f)},
      {"1d3", bitsOf(100.0f)},
      {"inf", bitsOf(0.0f)},
      {"0.000000", bitsOf(0.0f)},
      {"-0.000000", bitsOf(-0.0f)},
      {"1.#INF00", 0x3DCCCCCDu},  // 1.0 * 0.1f
      {"-1.#IND00", 0xBDCCCCCDu},
      {"1", ieeeSlotOf(bitsOf(1.0))},
      {"2", ieeeSlotOf(bitsOf(2.0))},
      {"3", ieeeSlotOf(bitsOf(3.0))},
      {"1e400", 0x7F800000u},
      {"-1e400", 0xFF800000u},
      {"3.5e39", 0x7F800000u},  // above the float range after the product
      {"-1e-400", 0x80000000u},
      {"1e-50", 0x00000000u},             // the product is far below the smallest subnormal
      {"-1.4e-44", 0x80000001u},          // the smallest subnormal
      {"1.1754943508e-37", 0x00800000u},  // the smallest normal
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slotBitsOf(c.text), c.bits) << '"' << c.text << '"' << std::hex << c.bits;
  }
}

// The product with 0.1f and both roundings against the hardware, for doubles whose product lands
// anywhere in or near the float range (subnormal floats, the overflow threshold) and beyond.
TEST(ParseSlotBits, MatchesIeeeProductOfTheDoubleRead) {
  std::mt19937_64 random(27);
  std::vector<std::uint64_t> doubles;
  const std::uint64_t kFltMaxTimesTen = bitsOf(static_cast<double>(FLT_MAX) * 10);
  for (std::uint64_t delta = 0; delta < 64; ++delta) {
    doubles.push_back(kFltMaxTimesTen - 32 + delta);
    doubles.push_back(bitsOf(1.4e-44) - 32 + delta);
  }
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t field = 1023 - 160 + random() % 300;  // 2^-160 to 2^140
    doubles.push_back(field << 52 | (random() & ((std::uint64_t{1} << 52) - 1)));
  }
  for (int i = 0; i < 2000; ++i) doubles.push_back(random() & ~(std::uint64_t{1} << 63));
  for (std::uint64_t bits : doubles) {
    if ((bits >> 52) >= 2047) continue;
    for (bool negative : {false, true}) {
      const std::uint64_t signedBits = bits | (negative ? std::uint64_t{1} << 63 : 0);
      ASSERT_EQ(slotBitsOf(decimalText(negative, exactDouble(bits))), ieeeSlotOf(signedBits))
          << std::hex << signedBits;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Tokens read in pieces.

// The reader after it has been handed `text` as the pieces that end at `cuts` (ascending
// positions within the text), each piece in a buffer of its own.
template <typename Reader>
Reader readInPieces(const std::string& text, const std::vector<std::size_t>& cuts) {
  Reader reader;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= cuts.size(); ++i) {
    const std::size_t to = i < cuts.size() ? cuts[i] : text.size();
    const Token piece(text.substr(from, to - from));
    reader.take(piece.begin(), piece.end());
    from = to;
  }
  return reader;
}

// The whole token's readings, and a check that the token in pieces reads the same.
struct WholeValue {
  explicit WholeValue(const std::string& text)
      : text(text), doubleBits(doubleBitsOf(text)), slotBits(slotBitsOf(text)) {}

  void expectSameInPieces(const std::vector<std::size_t>& cuts) const {
    const ValueReader reader = readInPieces<ValueReader>(text, cuts);
    const auto where = [&] {
      std::string cutList;
      for (std::size_t cut : cuts) cutList += " " + std::to_string(cut);
      return '"' + text.substr(0, 60) + "\" (" + std::to_string(text.size()) +
             " characters) cut at" + cutList;
    };
    ASSERT_EQ(reader.doubleBits(), doubleBits) << where();
    ASSERT_EQ(reader.slotBits(), slotBits) << where();
  }

  const std::string& text;
  std::uint64_t doubleBits;
  std::uint32_t slotBits;
};

std::vector<std::size_t> randomCuts(std::mt19937_64& random, std::size_t size, int count) {
  std::vector<std::size_t> cuts;
  for (int i = 0; i < count; ++i) cuts.push_back(random() % (size + 1));
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// Significant digits that end `count` places from the first one with the digit `last`, after the
// digits of `base` (which has no full stop).
std::string digitsEndingAt(std::string base, std::size_t count, char last) {
  base.resize(count - 1, '0');
  return base + last;
}

// Texts whose reading is easy to get wrong at a cut: long significands at and near midpoints,
// nonzero digits just inside and just beyond the digits kept, far-out sticky digits, huge and
// tiny exponents and the exponent cap, every syntax stop, signs and zeros.
std::vector<std::string> hardTokens() {
  const std::string zeros(3000, '0');
  const std::uint64_t kMax = bitsOf(DBL_MAX);
  const std::uint64_t kLargestSubnormal = (std::uint64_t{1} << 52) - 1;
  // 767 significant digits, the most any midpoint has.
  std::string longest = midpointAbove(kLargestSubnormal).fraction;
  longest.erase(0, longest.find_first_not_of('0'));
  std::vector<std::string> tokens = {
      "1d3",
      "1E+3",
      "25d-2",
      "1e",
      "1e+",
      "1e-",
      "1ex",
      "1d+x",
      "1e5e5",
      "1e0010",
      ".5",
      "5.",
      "-.5",
      "+2.5",
      " \t\n\v\f\r2.5",
      "2.5 7",
      "1.5.5",
      "5.e3",
      ".e3",
      "+.e1",
      "e5",
      "",
      ".",
      "-",
      "+",
      "--1",
      "+-1",
      "- 1",
      "inf",
      "nan",
      "0x1p3",
      "1.#INF00",
      "-1.#IND00",
      "0",
      "-0",
      "-0.000000",
      "-0e999999",
      "0.000000",
      "5.000000",
      "-2.500000",
      "4294967297",
      "9007199254740993",
      "-9007199254740993",
      "9007199254740995",
      "18446744073709551615",
      "1234567890123456789",
      "12345678901234567890",
      "4503599627370497.5",
      "1125899906842624.3750000000000000001",
      "4096.0000742897696",
      "-4096.0001963600821",
      "1000000000000001065e2",
      "1000000000000006357e3",
      "1e400",
      "-1e400",
      "1e-400",
      "-1e-400",
      "1e308",
      "1.7976931348623158e308",
      "1.7976931348623159e308",
      "2.4703282292062328e-324",
      "2.4703282292062327e-324",
      "1e99999999999999999999999",
      "1e-99999999999999999999999",
      "1e100000000",
      "1e-100000000",
      "1e999999999",
      "1e0000000000000000000000309",
      "1" + zeros + "e-3000",
      "0." + zeros + "25e3001",
      zeros + "3.5" + zeros,
      "1" + zeros,
      "0." + zeros + "1",
      "-0." + zeros + "1",
      "0." + zeros + "1e99999999999999999999",
      "1" + zeros + "e-99999999999999999999",
      "9007199254740993." + zeros + "1",
      "9007199254740993" + zeros + "1e-3001",
      "9007199254740993" + zeros + "e-3000",
      "-" + zeros + "e-5",
      zeros,
      std::string(1000, '\v') + "2.5",
      decimalText(false, midpointAbove(kMax)),
      decimalText(true, midpointAbove(kMax)),
      justAbove(midpointAbove(kMax)),
      decimalText(false, midpointAbove(0)),
      justAbove(midpointAbove(0)),
      decimalText(false, midpointAbove(kLargestSubnormal)),
      justAbove(midpointAbove(kLargestSubnormal)),
      belowFrom17thDigit(decimalText(false, midpointAbove(kLargestSubnormal)))};
  // The midpoint's digits with a last nonzero digit at, just inside and just beyond the last
  // digit kept, as an integer, behind leading zeros and a full stop, and scaled back.
  const std::size_t kept = kKeptSignificantDigits;
  for (std::size_t count : {kept - 1, kept, kept + 1, kept + 2}) {
    for (char last : {'0', '1', '9'}) {
      const std::string digits = digitsEndingAt(longest, count, last);
      tokens.push_back(digits + "e-1075");
      tokens.push_back("0.000" + digits + "e-1071");
      tokens.push_back(digits.substr(0, 400) + "." + digits.substr(400) + "e-675");
      tokens.push_back("-" + digits.substr(0, 17) + "." + digits.substr(17));
    }
  }
  return tokens;
}

TEST(ValueReader, EveryCutGivesTheWholeTokensReading) {
  std::mt19937_64 random(800);
  for (const std::string& text : hardTokens()) {
    const WholeValue whole(text);
    const std::size_t n = text.size();
    // Two pieces at every cut of short texts; at the ends, and at random, for long ones.
    for (std::size_t cut = 0; cut <= n; ++cut) {
      if (n > 200 && cut > 40 && cut + 40 < n && random() % 64 != 0) continue;
      whole.expectSameInPieces({cut});
    }
    std::vector<std::size_t> everyCharacter;
    for (std::size_t cut = 1; cut < n; ++cut) everyCharacter.push_back(cut);
    whole.expectSameInPieces(everyCharacter);
    for (int i = 0; i < 20; ++i) whole.expectSameInPieces(randomCuts(random, n, 1 + i % 8));
  }
}

struct LongTokenCase {
  std::string head;    // before the run of zeros
  std::size_t zeros;   // how many zeros follow it
  std::string tail;    // after them: the last digits and the exponent
  std::uint64_t bits;  // the double the token stands for
};

// Tokens of up to 10^9 digits, handed over in pieces of 1 MiB as a file's reader hands them: the
// exponent and the counts of digits before and after the full stop are set against each other
// whatever their sizes, so that 0.(10^9 zeros)1e1000000000 is 0.1 and its slot 0.01. An
// exponent beyond any count of digits a token can have reads as an infinity or a zero.
TEST(ValueReader, ExponentsAndDigitCountsOfAnyLengthMeetExactly) {
  const LongTokenCase cases[] = {
      {"0.", 1000000000, "1e1000000000", bitsOf(0.1)},
      {"1", 200000000, "e-200000000", bitsOf(1.0)},
      {"0.", 200000000, "25e200000001", bitsOf(2.5)},
      {"", 0, "1e400000000000000000", bitsOf(std::numeric_limits<double>::infinity())},
      {"", 0, "1e-400000000000000000", bitsOf(0.0)},
  };
  const std::string piece(1 << 20, '0');
  for (const LongTokenCase& c : cases) {
    ValueReader reader;
    reader.take(c.head.data(), c.head.data() + c.head.size());
    for (std::size_t left = c.zeros; left > 0;) {
      const std::size_t n = std::min(left, piece.size());
      reader.take(piece.data(), piece.data() + n);
      left -= n;
    }
    reader.take(c.tail.data(), c.tail.data() + c.tail.size());
    const std::string shape = c.head + "(" + std::to_string(c.zeros) + " zeros)" + c.tail;
    EXPECT_EQ(reader.doubleBits(), c.bits) << shape;
    EXPECT_EQ(reader.slotBits(), ieeeSlotOf(c.bits)) << shape;
  }
}

TEST(WritePositionReader, EveryCutGivesTheWholeTokensReading) {
  const std::string texts[] = {"0",
                               "+7",
                               "-7",
                               " \t\n\v\f\r12",
                               "12abc",
                               "12 34",
                               "3.9",
                               "",
                               "-",
                               "--7",
                               "- 7",
                               "+-7",
                               "x12",
                               "4294967297",
                               "2147483648",
                               "-2147483649",
                               "-4294967295",
                               "99999999999999999999",
                               std::string(3000, '0') + "42",
                               std::string(3000, '9'),
                               "-" + std::string(3000, '7') + "x5",
                               std::string(1000, ' ') + "-3"};
  for (const std::string& text : texts) {
    const Token whole(text);
    const std::int32_t expected = parseWritePosition(whole.begin(), whole.end());
    std::vector<std::size_t> everyCharacter;
    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
      EXPECT_EQ(readInPieces<WritePositionReader>(text, {cut}).value(), expected)
          << '"' << text.substr(0, 40) << "\" cut at " << cut;
      if (cut != 0 && cut != text.size()) everyCharacter.push_back(cut);
    }
    EXPECT_EQ(readInPieces<WritePositionReader>(text, everyCharacter).value(), expected)
        << '"' << text.substr(0, 40) << "\" in single characters";
  }
}

// A random token of the value syntax's parts, each often left out or malformed: white space, a
// sign, integer and fraction digits (runs of zeros, nines or any digits, now and then beyond the
// digits kept), an exponent, and a tail of characters that may or may not continue it.
std::string randomValueToken(std::mt19937_64& random) {
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  const auto digitRun = [&] {
    const std::size_t length = chance(10) ? random() % 1700 : random() % 24;
    const int kind = static_cast<int>(random() % 3);
    std::string run;
    for (std::size_t i = 0; i < length; ++i) {
      run += kind == 0 ? '0' : kind == 1 ? '9' : static_cast<char>('0' + random() % 10);
    }
    if (chance(30) && !run.empty()) run.back() = static_cast<char>('1' + random() % 9);
    return run;
  };
  const char* const tailCharacters = "0123456789.+-eEdDx \v";
  std::string token;
  if (chance(10)) token += chance(50) ? " " : "\v\f";
  if (chance(40)) token += chance(50) ? '-' : '+';
  if (chance(50)) token += std::string(random() % 30, '0');
  token += digitRun();
  if (chance(60)) token += "." + digitRun();
  if (chance(40)) {
    token += "eEdD"[random() % 4];
    if (chance(50)) token += chance(50) ? '-' : '+';
    const std::size_t digits = chance(10) ? 12 + random() % 20 : random() % 5;
    for (std::size_t i = 0; i < digits; ++i) token += static_cast<char>('0' + random() % 10);
  }
  for (std::size_t n = chance(30) ? random() % 4 : 0; n > 0; --n) {
    token += tailCharacters[random() % std::strlen(tailCharacters)];
  }
  return token;
}

TEST(ValueReader, RandomTokensAndSlotTextsInRandomPieces) {
  std::mt19937_64 random(13);
  for (int i = 0; i < 20000; ++i) {
    const std::string token = randomValueToken(random);
    WholeValue(token).expectSameInPieces(randomCuts(random, token.size(), 1 + i % 5));
  }
  std::mt19937 floats(14);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = slotText(randomFiniteFloatBits(floats));
    WholeValue(text).expectSameInPieces(randomCuts(random, text.size(), 1 + i % 3));
  }
}

// ---------------------------------------------------------------------------------------------
// Both directions.

// A slot comes back from its text within 5e-8 plus the error of the constant and the roundings:
// the text T is 10 f to within 5e-7 (relatively 5e-17 beyond 17 digits); the double read is T to
// within 2^-53 relatively, the product to within 2^-53 relatively, and 0.1f is 0.1 (1 + g) with
// g = 1.490116119384765625e-8. So the product p lies within E = 5.0000001e-8 + 1.5e-8 |f| of f
// (the margins cover the double arithmetic of the bounds), and rounding to float is monotone: the
// slot read lies between fl32(f - E) and fl32(f + E).
TEST(NumberText, SlotsComeBackWithinTheTextsPrecision) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> audio(-1.0f, 1.0f);
  for (int i = 0; i < 1000000; ++i) {
    const std::uint32_t bits = i % 2 == 0 ? bitsOf(audio(random)) : randomFiniteFloatBits(random);
    const double f = floatOf(bits);
    const std::uint32_t back = slotBitsOf(slotText(bits));
    const double bound = 5.0000001e-8 + 1.5e-8 * (f < 0 ? -f : f);
    const float low = static_cast<float>(f - bound);
    const float high = static_cast<float>(f + bound);
    ASSERT_TRUE(low <= floatOf(back) && floatOf(back) <= high)
        << std::hex << bits << " -> " << slotText(bits) << " -> " << back;
  }
}

// The host may run with any rounding mode and with flush-to-zero and denormals-are-zero set.
TEST(NumberText, IndependentOfTheFloatingPointMode) {
  std::vector<std::uint32_t> slots = boundarySlots();
  std::vector<std::string> texts;
  std::vector<std::uint32_t> readBack;
  for (std::uint32_t bits : slots) {
    texts.push_back(slotText(bits));
    readBack.push_back(slotBitsOf(texts.back()));
  }
  const std::string subnormalToken = decimalText(false, midpointAbove(12345));
  const std::uint64_t subnormalDouble = doubleBitsOf(subnormalToken);
  for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    FlushDenormalsScope flush;
    ASSERT_EQ(std::fesetround(mode), 0);
    for (std::size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(slotText(slots[i]), texts[i]);
      EXPECT_EQ(slotBitsOf(texts[i]), readBack[i]);
    }
    EXPECT_EQ(doubleBitsOf(subnormalToken), subnormalDouble);
    std::fesetround(FE_TONEAREST);
  }
}

}  // namespace
}  // namespace vornel

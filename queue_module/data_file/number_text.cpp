#include "queue_module/data_file/number_text.h"

#include <bit>

namespace vornel {
namespace {

// ---------------------------------------------------------------------------------------------
// Unsigned integers of up to Capacity 32-bit limbs, little-endian, with only the operations the
// conversions need. Limbs at and above `size` are undefined; `size` has no leading zero limb, so
// zero has size 0. Every operation uses 32x32->64 arithmetic, which exists on every target.

template <int Capacity>
struct BigUnsigned {
  std::uint32_t limb[Capacity];
  int size = 0;

  explicit BigUnsigned(std::uint64_t value) {
    if (value != 0) limb[size++] = static_cast<std::uint32_t>(value);
    if ((value >> 32) != 0) limb[size++] = static_cast<std::uint32_t>(value >> 32);
  }

  // this = this * factor + addend. The caller keeps the result within Capacity limbs.
  void multiplyAdd(std::uint32_t factor, std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (int i = 0; i < size; ++i) {
      carry += static_cast<std::uint64_t>(limb[i]) * factor;
      limb[i] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    if (carry != 0) limb[size++] = static_cast<std::uint32_t>(carry);
  }

  // this = floor(this / divisor); answers the remainder.
  std::uint32_t divide(std::uint32_t divisor) {
    std::uint64_t remainder = 0;
    for (int i = size - 1; i >= 0; --i) {
      const std::uint64_t current = (remainder << 32) | limb[i];
      limb[i] = static_cast<std::uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    while (size > 0 && limb[size - 1] == 0) --size;
    return static_cast<std::uint32_t>(remainder);
  }

  // this = this * 2^bits. The caller keeps the result within Capacity limbs.
  void shiftLeft(int bits) {
    if (size == 0) return;
    const int limbs = bits / 32;
    const int rest = bits % 32;
    limb[size] = 0;
    for (int i = size; i > 0; --i) {
      limb[i + limbs] = rest == 0 ? limb[i] : (limb[i] << rest) | (limb[i - 1] >> (32 - rest));
    }
    limb[limbs] = limb[0] << rest;
    for (int i = 0; i < limbs; ++i) limb[i] = 0;
    size += limbs + 1;
    if (limb[size - 1] == 0) --size;
  }

  int bitLength() const { return size == 0 ? 0 : 32 * size - std::countl_zero(limb[size - 1]); }

  bool anyBitBelow(std::int64_t position) const {
    if (position <= 0) return false;
    if (position >= 32 * static_cast<std::int64_t>(size)) return size != 0;
    const int whole = static_cast<int>(position / 32);
    for (int i = 0; i < whole; ++i) {
      if (limb[i] != 0) return true;
    }
    const int rest = static_cast<int>(position % 32);
    return rest != 0 && (limb[whole] & ((1u << rest) - 1u)) != 0;
  }

  // Bits [position, position + 64) as a number; bits beyond the value read as 0.
  std::uint64_t bitsFrom(std::int64_t position) const {
    std::uint64_t result = 0;
    for (int i = 0; i < 64; i += 32) {
      const std::int64_t first = position + i;
      const std::int64_t index = first / 32;
      const int offset = static_cast<int>(first % 32);
      if (index >= size) break;
      std::uint64_t word = limb[index] >> offset;
      if (offset != 0 && index + 1 < size) {
        word |= static_cast<std::uint64_t>(limb[index + 1]) << (32 - offset);
      }
      result |= (word & 0xFFFFFFFFu) << i;
    }
    return result;
  }
};

// ---------------------------------------------------------------------------------------------
// Rounding an exact binary value to an IEEE format, in integers.

struct BinaryFormat {
  int precision;                    // significand bits, the hidden bit included
  std::int64_t minLsbExponent;      // exponent of the lowest significand bit of subnormals
  std::uint64_t maxBiasedExponent;  // the all-ones exponent field of infinities
};

constexpr BinaryFormat kDouble{53, -1074, 2047};
constexpr BinaryFormat kSingle{24, -149, 255};

enum class Ties { TowardZero, ToEven };

// The format's bits (sign clear) of the value (value + sticky) * 2^exponent2, where `sticky`
// says that the true value lies strictly above `value * 2^exponent2` by less than 2^exponent2.
// `value` must not be 0.
std::uint64_t roundToFormat(std::uint64_t value, std::int64_t exponent2, bool sticky,
                            BinaryFormat format, Ties ties) {
  const int leadingZeros = std::countl_zero(value);
  value <<= leadingZeros;
  exponent2 -= leadingZeros;  // the top bit of value is now bit 63
  const std::int64_t bias = static_cast<std::int64_t>(format.maxBiasedExponent / 2);
  const std::uint64_t infinity = format.maxBiasedExponent << (format.precision - 1);
  std::int64_t lsbExponent = exponent2 + 64 - format.precision;
  if (lsbExponent < format.minLsbExponent) lsbExponent = format.minLsbExponent;
  if (lsbExponent + format.precision - 1 + bias >=
      static_cast<std::int64_t>(format.maxBiasedExponent)) {
    return infinity;
  }
  const std::int64_t shift = lsbExponent - exponent2;  // at least 64 - precision
  if (shift > 64) return 0;                            // below half the smallest subnormal
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  std::uint64_t significand = shift == 64 ? 0 : value >> shift;
  const bool roundBit = (value & half) != 0;
  const bool below = sticky || (value & (half - 1)) != 0;
  const bool odd = (significand & 1u) != 0;
  const bool tieUp = ties == Ties::ToEven && odd;
  significand += static_cast<std::uint64_t>(roundBit & (below | tieUp));
  if (significand == std::uint64_t{1} << format.precision) {
    significand >>= 1;
    ++lsbExponent;
  }
  const std::uint64_t hidden = std::uint64_t{1} << (format.precision - 1);
  if (significand < hidden) return significand;  // subnormal, or zero after underflow
  const std::uint64_t biased =
      static_cast<std::uint64_t>(lsbExponent + format.precision - 1 + bias);
  if (biased >= format.maxBiasedExponent) return infinity;
  return ((biased - 1) << (format.precision - 1)) + significand;
}

// The same for a value of up to 128 bits, high * 2^64 + low, not 0.
std::uint64_t roundToFormat(std::uint64_t high, std::uint64_t low, std::int64_t exponent2,
                            bool sticky, BinaryFormat format, Ties ties) {
  if (high == 0) return roundToFormat(low, exponent2, sticky, format, ties);
  const int leadingZeros = std::countl_zero(high);
  const std::uint64_t top =
      leadingZeros == 0 ? high : high << leadingZeros | low >> (64 - leadingZeros);
  sticky |= (low << leadingZeros) != 0;
  return roundToFormat(top, exponent2 + 64 - leadingZeros, sticky, format, ties);
}

// The same for a big value, not 0: its top 64 bits and a sticky bit for the rest round alike.
template <int Capacity>
std::uint64_t roundToFormat(const BigUnsigned<Capacity>& value, std::int64_t exponent2, bool sticky,
                            BinaryFormat format, Ties ties) {
  const std::int64_t dropped = value.bitLength() - 64;
  if (dropped <= 0) return roundToFormat(value.bitsFrom(0), exponent2, sticky, format, ties);
  sticky |= value.anyBitBelow(dropped);
  return roundToFormat(value.bitsFrom(dropped), exponent2 + dropped, sticky, format, ties);
}

struct Product128 {
  std::uint64_t high;
  std::uint64_t low;
};

// a * b in 32x32->64 pieces, which every target has.
Product128 multiply(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
  const std::uint64_t low = a0 * b0;
  const std::uint64_t middle1 = a1 * b0 + (low >> 32);  // no overflow: below 2^64
  const std::uint64_t middle2 = a0 * b1 + (middle1 & 0xFFFFFFFFu);
  return {a1 * b1 + (middle1 >> 32) + (middle2 >> 32), (middle2 << 32) | (low & 0xFFFFFFFFu)};
}

// ---------------------------------------------------------------------------------------------
// Writer.

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* copyText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

// Writes exactly `count` digits of `value` (< 10^count), leading zeros included.
char* writeFixedDigits(char* out, std::uint32_t value, int count) {
  char* p = out + count;
  while (p - out >= 2) {
    const std::uint32_t pair = value % 100;
    value /= 100;
    p -= 2;
    p[0] = kDigitPairs[2 * pair];
    p[1] = kDigitPairs[2 * pair + 1];
  }
  if (p != out) *out = static_cast<char>('0' + value % 10);
  return out + count;
}

int decimalDigitCount(std::uint32_t value) {
  int count = 1;
  for (std::uint32_t limit = 10; count < 10 && value >= limit; limit *= 10) ++count;
  return count;
}

char* writeUnsigned32(char* out, std::uint32_t value) {
  return writeFixedDigits(out, value, decimalDigitCount(value));
}

// Writes value < 10^17 without leading zeros.
char* writeUnsigned64(char* out, std::uint64_t value) {
  constexpr std::uint32_t kTen8 = 100000000;
  if ((value >> 32) == 0) return writeUnsigned32(out, static_cast<std::uint32_t>(value));
  const std::uint32_t high = static_cast<std::uint32_t>(value / kTen8);
  const std::uint32_t low = static_cast<std::uint32_t>(value % kTen8);
  return writeFixedDigits(writeUnsigned32(out, high), low, 8);
}

constexpr char kSixZeroDecimals[] = ".000000";

// tenTimesSignificand * 2^-shift for shift in [1, 63], rounded to six decimals with halves away
// from zero. The integer part is below 2^28 and each fraction has at most 7 significant digits
// before the sixth decimal, so rounding to 17 significant digits first never moves the result.
char* writeFraction(char* out, std::uint32_t tenTimesSignificand, int shift) {
  constexpr std::uint64_t kMillion = 1000000;
  std::uint32_t integer = 0;
  std::uint64_t micros = 0;
  if (shift < 32) {
    integer = tenTimesSignificand >> shift;
    const std::uint64_t fraction = tenTimesSignificand & ((std::uint32_t{1} << shift) - 1u);
    micros = (fraction * kMillion + (std::uint64_t{1} << (shift - 1))) >> shift;
  } else if (shift < 50) {  // tenTimesSignificand * 10^6 < 2^48 < 2^(shift - 1) beyond this
    micros = (tenTimesSignificand * kMillion + (std::uint64_t{1} << (shift - 1))) >> shift;
  }
  if (micros == kMillion) {
    ++integer;
    micros = 0;
  }
  out = writeUnsigned32(out, integer);
  *out++ = '.';
  return writeFixedDigits(out, static_cast<std::uint32_t>(micros), 6);
}

// Writes the integer tenTimesSignificand * 2^shift (shift in [0, 104], below 10^40) rounded to
// 17 significant digits with halves away from zero, the lower digits as zeros, then ".000000".
char* writeLargeInteger(char* out, std::uint32_t tenTimesSignificand, int shift) {
  constexpr int kChunkDigits = 9;
  constexpr std::uint32_t kChunk = 1000000000;
  BigUnsigned<6> value(tenTimesSignificand);
  value.shiftLeft(shift);
  char digits[kChunkDigits * 5];
  char* first = digits + sizeof digits;
  while (value.size > 0) {
    first -= kChunkDigits;
    writeFixedDigits(first, value.divide(kChunk), kChunkDigits);
  }
  while (*first == '0') ++first;
  const char* const last = digits + sizeof digits;
  const int count = static_cast<int>(last - first);
  constexpr int kSignificant = 17;
  if (count > kSignificant) {
    const bool roundUp = first[kSignificant] >= '5';
    for (char* p = first + kSignificant; p != last; ++p) *p = '0';
    if (roundUp) {
      char* p = first + kSignificant - 1;
      while (p >= first && *p == '9') *p-- = '0';
      if (p >= first) {
        ++*p;
      } else {
        *out++ = '1';  // all 17 digits were 9: one more integer digit
      }
    }
  }
  for (const char* p = first; p != last; ++p) *out++ = *p;
  return copyText(out, kSixZeroDecimals);
}

char* writeNonFinite(char* out, std::uint32_t slotBits) {
  constexpr std::uint32_t kDefaultNaN = 0xFFC00000u;
  const bool negative = (slotBits >> 31) != 0;
  if ((slotBits & 0x007FFFFFu) == 0) return copyText(out, negative ? "-1.#INF00" : "1.#INF00");
  if (slotBits == kDefaultNaN) return copyText(out, "-1.#IND00");
  return copyText(out, negative ? "-1.#QNAN0" : "1.#QNAN0");
}

// ---------------------------------------------------------------------------------------------
// Reader syntax.

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end) {
  while (p != end && isSpace(*p)) ++p;
  return p;
}

// A decimal number as the text spells it: the digits of [digitsBegin, digitsEnd), which holds
// at most one full stop, times 10^exponent10. `exponent10` already counts the digits after the
// full stop.
struct DecimalText {
  bool negative = false;
  const char* digitsBegin = nullptr;
  const char* digitsEnd = nullptr;
  std::int64_t exponent10 = 0;
};

// The written exponent is read exactly up to kExponentLimit and stops growing beyond it. It is
// set against counts of digits, which are counts of characters read: below 10^17 for any token
// that storage can hold. So an exponent beyond the limit still leaves the number far outside the
// double range (an infinity or a zero, as the exact reading gives), and every sum of the
// exponent and such counts fits 64 bits.
constexpr std::int64_t kExponentLimit = 400000000000000000;

bool isExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

// Appends an exponent digit to `value`, which stops growing once it reaches kExponentLimit.
void addExponentDigit(std::int64_t& value, char digit) {
  if (value < kExponentLimit) value = value * 10 + (digit - '0');
}

// Reads the exponent digits at p, moving p past them; answers their value capped at kExponentLimit.
std::int64_t readExponentDigits(const char*& p, const char* end) {
  std::int64_t value = 0;
  for (; p != end && isDigit(*p); ++p) addExponentDigit(value, *p);
  return value;
}

// The exponent part at p, or 0 when p does not start one. An exponent letter without digits
// reads as 0 too, which is what leaving it out of the number gives.
std::int64_t readExponent(const char* p, const char* end) {
  if (p == end || !isExponentLetter(*p)) return 0;
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const std::int64_t value = readExponentDigits(p, end);
  return negative ? -value : value;
}

// The first 19 digits of a decimal from its first nonzero one, as they are read, in 64 bits;
// value = digits * 10^droppedZeros * 10^(exponent of the last digit). `fits` turns false at a
// nonzero digit after them.
struct ShortSignificand {
  static constexpr int kMaxDigits = 19;
  std::uint64_t digits = 0;
  int digitCount = 0;  // 0 while only zeros have been read
  std::int64_t droppedZeros = 0;
  bool fits = true;

  void take(char c) {
    if (digitCount < kMaxDigits) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      digitCount += digits != 0;
    } else if (c == '0') {
      ++droppedZeros;
    } else {
      fits = false;
    }
  }
};

// Reads the syntax and, on the way, the short significand; answers false for a text without digits.
bool scanDecimal(const char* begin, const char* end, DecimalText& text, ShortSignificand& digits) {
  const char* p = skipSpace(begin, end);
  if (p != end && (*p == '+' || *p == '-')) text.negative = *p++ == '-';
  text.digitsBegin = p;
  for (; p != end && isDigit(*p); ++p) digits.take(*p);
  const bool integerDigits = p != text.digitsBegin;
  std::int64_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    for (; p != end && isDigit(*p); ++p) digits.take(*p);
    fractionDigits = p - point;
  }
  if (!integerDigits && fractionDigits == 0) return false;
  text.digitsEnd = p;
  text.exponent10 = readExponent(p, end) - fractionDigits;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Decimal to double, ties toward zero.

constexpr std::uint32_t kPowersOf10[] = {1,      10,      100,      1000,      10000,
                                         100000, 1000000, 10000000, 100000000, 1000000000};
constexpr std::uint32_t kFivePow13 = 1220703125;
constexpr std::uint32_t kPowersOf5[] = {1,       5,        25,        125,       625,
                                        3125,    15625,    78125,     390625,    1953125,
                                        9765625, 48828125, 244140625, kFivePow13};

constexpr std::uint64_t kDoubleSign = std::uint64_t{1} << 63;
constexpr std::uint64_t kDoubleInfinity = std::uint64_t{2047} << 52;

// Beyond these decimal magnitudes (the value lies in [10^(magnitude-1), 10^magnitude)) every
// value is infinite or rounds to zero: DBL_MAX < 10^309 and 10^-324 < 2^-1075.
constexpr std::int64_t kMaxMagnitude = 309;
constexpr std::int64_t kMinMagnitude = -323;

// Every double and every midpoint between neighbouring doubles has at most 768 significant
// digits. A decimal whose digits beyond the first kKeptDigits are not all zero therefore lies
// strictly between the same two such numbers as its first kKeptDigits digits followed by a 1,
// and rounds like it.
constexpr int kKeptDigits = 800;

// Large enough for kKeptDigits + 1 digits (2663 bits) and for the dividend of the smallest
// magnitudes: 57 + 2.3223 * (kKeptDigits + 1 - kMinMagnitude) bits.
constexpr int kLongCapacity = 100;

// The significant digits of a decimal as an integer: value = digits * 10^exponent10.
struct Significand {
  BigUnsigned<kLongCapacity> digits{0};
  int digitCount = 0;  // significant digits in `digits`, trailing zeros not included
  std::int64_t exponent10 = 0;
};

// The value (digits * 5^exponent10 * 2^exponent10) as double bits, sign clear. `digits` is not 0
// and the magnitude lies within [kMinMagnitude, kMaxMagnitude].
std::uint64_t significandToDouble(Significand& number) {
  BigUnsigned<kLongCapacity>& value = number.digits;
  std::int64_t exponent2 = number.exponent10;
  bool sticky = false;
  if (number.exponent10 >= 0) {
    for (std::int64_t k = number.exponent10; k > 0; k -= 13) {
      value.multiplyAdd(kPowersOf5[k < 13 ? k : 13], 0);
    }
  } else {
    // Scale so that the quotient has at least 56 bits (53 kept, a round bit and two more, the
    // rest in `sticky`): 5^k < 2^(k * 2378 / 1024).
    const std::int64_t k = -number.exponent10;
    const std::int64_t shift = 57 + (k * 2378) / 1024 - value.bitLength();
    if (shift > 0) {
      value.shiftLeft(static_cast<int>(shift));
      exponent2 -= shift;
    }
    for (std::int64_t left = k; left > 0; left -= 13) {
      sticky |= value.divide(kPowersOf5[left < 13 ? left : 13]) != 0;
    }
  }
  return roundToFormat(value, exponent2, sticky, kDouble, Ties::TowardZero);
}

// The double bits of ±digits * 10^exponent10 for a significand that may have left the range of
// computation; decides infinity and zero by magnitude first.
std::uint64_t decimalToDouble(bool negative, Significand& number) {
  const std::uint64_t sign = negative ? kDoubleSign : 0;
  if (number.digitCount == 0) return sign;
  const std::int64_t magnitude = number.digitCount + number.exponent10;
  if (magnitude > kMaxMagnitude) return sign | kDoubleInfinity;
  if (magnitude < kMinMagnitude) return sign;
  return sign | significandToDouble(number);
}

// digits * 10^exponent10 as double bits (sign clear) for digits not 0 and exponent10 within
// [kShortMinExponent, kShortMaxExponent], where 64-bit pieces hold the exact computation: the
// product digits * 5^exponent10 (5^27 < 2^63), or the quotient of digits (shifted to the top of
// 64 bits, then 32 more) by 5^-exponent10 (5^13 < 2^31) in two 64/32-bit divisions.
constexpr std::int64_t kShortMinExponent = -13;
constexpr std::int64_t kShortMaxExponent = 27;

constexpr std::uint64_t kWidePowersOf5[] = {1,
                                            5,
                                            25,
                                            125,
                                            625,
                                            3125,
                                            15625,
                                            78125,
                                            390625,
                                            1953125,
                                            9765625,
                                            48828125,
                                            244140625,
                                            1220703125,
                                            6103515625,
                                            30517578125,
                                            152587890625,
                                            762939453125,
                                            3814697265625,
                                            19073486328125,
                                            95367431640625,
                                            476837158203125,
                                            2384185791015625,
                                            11920928955078125,
                                            59604644775390625,
                                            298023223876953125,
                                            1490116119384765625,
                                            7450580596923828125};

std::uint64_t shortProductToDouble(std::uint64_t digits, std::int64_t exponent10) {
  const Product128 product = multiply(digits, kWidePowersOf5[exponent10]);
  return roundToFormat(product.high, product.low, exponent10, false, kDouble, Ties::TowardZero);
}

// The divisor is a constant of each instance, so that the divisions become multiplications.
template <int Exponent>
std::uint64_t shortQuotientToDouble(std::uint64_t digits) {
  constexpr std::uint64_t kDivisor = kWidePowersOf5[Exponent];
  const int leadingZeros = std::countl_zero(digits);
  const std::uint64_t dividend = digits << leadingZeros;
  const std::uint64_t high = dividend / kDivisor;  // at least 2^63 / 2^31
  const std::uint64_t remainder = (dividend % kDivisor) << 32;
  const std::uint64_t low = remainder / kDivisor;
  const bool sticky = remainder % kDivisor != 0;
  // quotient = high * 2^32 + low; the value is quotient * 2^(-32 - leadingZeros - Exponent)
  return roundToFormat(high >> 32, high << 32 | low, -32 - leadingZeros - Exponent, sticky, kDouble,
                       Ties::TowardZero);
}

using ShortQuotient = std::uint64_t (*)(std::uint64_t);
constexpr ShortQuotient kShortQuotients[] = {
    nullptr,
    shortQuotientToDouble<1>,
    shortQuotientToDouble<2>,
    shortQuotientToDouble<3>,
    shortQuotientToDouble<4>,
    shortQuotientToDouble<5>,
    shortQuotientToDouble<6>,
    shortQuotientToDouble<7>,
    shortQuotientToDouble<8>,
    shortQuotientToDouble<9>,
    shortQuotientToDouble<10>,
    shortQuotientToDouble<11>,
    shortQuotientToDouble<12>,
    shortQuotientToDouble<13>,
};

std::uint64_t shortDecimalToDouble(std::uint64_t digits, std::int64_t exponent10) {
  if (exponent10 >= 0) return shortProductToDouble(digits, exponent10);
  return kShortQuotients[-exponent10](digits);
}

// Collects the first kKeptDigits significant digits, standing in a final 1 for any nonzero digit
// beyond them.
void collectLongSignificand(const DecimalText& text, Significand& number) {
  std::int64_t pendingZeros = 0;  // zeros after the last nonzero digit taken
  std::int64_t droppedDigits = 0;
  bool droppedNonzero = false;
  std::uint32_t chunk = 0;
  int chunkDigits = 0;
  auto appendDigit = [&](std::uint32_t digit) {
    chunk = chunk * 10 + digit;
    if (++chunkDigits == 9) {
      number.digits.multiplyAdd(kPowersOf10[9], chunk);
      chunk = 0;
      chunkDigits = 0;
    }
    ++number.digitCount;
  };
  for (const char* p = text.digitsBegin; p != text.digitsEnd; ++p) {
    const char c = *p;
    if (c == '.') continue;
    if (number.digitCount + pendingZeros >= kKeptDigits) {
      ++droppedDigits;
      droppedNonzero |= c != '0';
      continue;
    }
    if (c == '0') {
      if (number.digitCount != 0) ++pendingZeros;
      continue;
    }
    for (; pendingZeros > 0; --pendingZeros) appendDigit(0);
    appendDigit(static_cast<std::uint32_t>(c - '0'));
  }
  if (droppedNonzero) {
    for (; pendingZeros > 0; --pendingZeros) appendDigit(0);
    appendDigit(1);
    --droppedDigits;
  }
  number.digits.multiplyAdd(kPowersOf10[chunkDigits], chunk);
  number.exponent10 = text.exponent10 + pendingZeros + droppedDigits;
}

std::uint64_t parseLongDecimal(const DecimalText& text) {
  Significand number;
  collectLongSignificand(text, number);
  return decimalToDouble(text.negative, number);
}

// ---------------------------------------------------------------------------------------------
// Double times 0.1f, rounded to single precision.

constexpr std::uint32_t kTenthSignificand = 0xCCCCCD;  // 0.1f = 0xCCCCCD * 2^-27
constexpr int kTenthExponent = -27;

struct Unpacked {
  std::uint64_t significand;
  std::int64_t exponent2;
};

Unpacked unpackDouble(std::uint64_t bits) {
  const std::uint64_t field = (bits >> 52) & 2047u;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (field == 0) return {fraction, -1074};
  return {fraction | (std::uint64_t{1} << 52), static_cast<std::int64_t>(field) - 1075};
}

// Double bits (sign clear, finite, not zero) of fl64(value * 0.1f).
std::uint64_t multiplyByTenth(std::uint64_t magnitudeBits) {
  const Unpacked value = unpackDouble(magnitudeBits);
  const Product128 product = multiply(value.significand, kTenthSignificand);
  return roundToFormat(product.high, product.low, value.exponent2 + kTenthExponent, false, kDouble,
                       Ties::ToEven);
}

// Single bits (sign clear) of fl32 of a finite double magnitude.
std::uint32_t doubleToSingle(std::uint64_t magnitudeBits) {
  if (magnitudeBits == 0) return 0;
  const Unpacked value = unpackDouble(magnitudeBits);
  return static_cast<std::uint32_t>(
      roundToFormat(value.significand, value.exponent2, false, kSingle, Ties::ToEven));
}

// The slot that a value read as `doubleBits` stands for: fl32(fl64(value * 0.1f)).
std::uint32_t slotOfDouble(std::uint64_t doubleBits) {
  const std::uint32_t sign = static_cast<std::uint32_t>(doubleBits >> 32) & 0x80000000u;
  const std::uint64_t magnitude = doubleBits & ~kDoubleSign;
  if (magnitude == kDoubleInfinity) return sign | 0x7F800000u;
  if (magnitude == 0) return sign;
  return sign | doubleToSingle(multiplyByTenth(magnitude));
}

}  // namespace

char* writeSlotText(char* out, std::uint32_t slotBits) noexcept {
  const std::uint32_t field = (slotBits >> 23) & 255u;
  if (field == 255) return writeNonFinite(out, slotBits);
  const std::uint32_t fraction = slotBits & 0x007FFFFFu;
  if (field == 0 && fraction == 0) return copyText(out, "0.000000");
  if ((slotBits >> 31) != 0) *out++ = '-';
  // value * 10 = tenTimesSignificand * 2^exponent2
  const std::uint32_t significand = field == 0 ? fraction : fraction | 0x00800000u;
  const std::uint32_t tenTimesSignificand = significand * 10;
  const int exponent2 = (field == 0 ? 1 : static_cast<int>(field)) - 150;
  if (exponent2 < 0) return writeFraction(out, tenTimesSignificand, -exponent2);
  constexpr int kShortIntegerShift = 28;  // 10 * 2^24 * 2^28 < 2^56 < 10^17
  if (exponent2 <= kShortIntegerShift) {
    out = writeUnsigned64(out, static_cast<std::uint64_t>(tenTimesSignificand) << exponent2);
    return copyText(out, kSixZeroDecimals);
  }
  return writeLargeInteger(out, tenTimesSignificand, exponent2);
}

char* writeInt32(char* out, std::int32_t value) noexcept {
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  return writeUnsigned32(out, magnitude);
}

std::int32_t parseWritePosition(const char* begin, const char* end) noexcept {
  WritePositionReader reader;
  reader.take(begin, end);
  return reader.value();
}

std::uint64_t parseDoubleBits(const char* begin, const char* end) noexcept {
  DecimalText text;
  ShortSignificand digits;
  if (!scanDecimal(begin, end, text, digits)) return 0;
  if (!digits.fits) return parseLongDecimal(text);
  const std::uint64_t sign = text.negative ? kDoubleSign : 0;
  if (digits.digitCount == 0) return sign;
  const std::int64_t exponent10 = text.exponent10 + digits.droppedZeros;
  if (exponent10 < kShortMinExponent || exponent10 > kShortMaxExponent)
    return parseLongDecimal(text);
  return sign | shortDecimalToDouble(digits.digits, exponent10);
}

std::uint32_t parseSlotBits(const char* begin, const char* end) noexcept {
  return slotOfDouble(parseDoubleBits(begin, end));
}

void WritePositionReader::take(const char* p, const char* end) noexcept {
  if (stage_ == Stage::Space) {
    p = skipSpace(p, end);
    if (p == end) return;
    stage_ = Stage::Digits;
    if (*p == '+' || *p == '-') negative_ = *p++ == '-';
  }
  if (stage_ != Stage::Digits) return;
  for (; p != end && isDigit(*p); ++p) value_ = value_ * 10u + static_cast<std::uint32_t>(*p - '0');
  if (p != end) stage_ = Stage::Done;
}

// Keeps the digits at p up to kKeptSignificantDigits from the first nonzero one, leading zeros
// left out, and counts the rest; answers the first character that is not a digit (or end).
const char* ValueReader::takeDigits(const char* p, const char* end) noexcept {
  const char* const first = p;
  for (; p != end && keptCount_ < kKeptSignificantDigits && isDigit(*p); ++p) {
    if (keptCount_ != 0 || *p != '0') kept_[keptCount_++] = *p;
  }
  const char* const rest = p;
  bool nonzero = false;
  for (; p != end && isDigit(*p); ++p) nonzero |= *p != '0';
  droppedDigits_ += p - rest;
  if (nonzero && !droppedNonzero_) {
    droppedNonzero_ = true;
    kept_[kKeptSignificantDigits] = '1';
  }
  anyDigit_ |= p != first;
  return p;
}

void ValueReader::take(const char* p, const char* end) noexcept {
  while (p != end) {
    switch (stage_) {
      case Stage::Space:
        p = skipSpace(p, end);
        if (p == end) return;
        stage_ = Stage::Integer;
        if (*p == '+' || *p == '-') negative_ = *p++ == '-';
        break;
      case Stage::Integer:
        p = takeDigits(p, end);
        if (p == end) return;
        stage_ = *p == '.'              ? Stage::Fraction
                 : isExponentLetter(*p) ? Stage::ExponentLetter
                                        : Stage::Done;
        ++p;
        break;
      case Stage::Fraction: {
        const char* const first = p;
        p = takeDigits(p, end);
        fractionDigits_ += p - first;
        if (p == end) return;
        stage_ = isExponentLetter(*p++) ? Stage::ExponentLetter : Stage::Done;
        break;
      }
      case Stage::ExponentLetter:  // without digits after it, the exponent stays 0
        stage_ = Stage::ExponentDigits;
        if (*p == '+' || *p == '-') exponentNegative_ = *p++ == '-';
        break;
      case Stage::ExponentDigits:
        for (; p != end && isDigit(*p); ++p) addExponentDigit(exponent_, *p);
        if (p != end) stage_ = Stage::Done;
        break;
      case Stage::Done: return;
    }
  }
}

// The token's decimal as the whole-token reader's exact path takes it: the kept digits (no full
// stop) times 10^exponent10, the dropped digits moved into the exponent. Its value and its first
// kKeptSignificantDigits + 1 significant digits are the whole token's, so it rounds alike. The
// exact path gives the bits the 64-bit fast path gives wherever that one applies.
std::uint64_t ValueReader::doubleBits() const noexcept {
  if (!anyDigit_) return 0;
  const int sticky = droppedNonzero_ ? 1 : 0;
  DecimalText text;
  text.negative = negative_;
  text.digitsBegin = kept_;
  text.digitsEnd = kept_ + keptCount_ + sticky;
  const std::int64_t exponent = exponentNegative_ ? -exponent_ : exponent_;
  text.exponent10 = exponent - fractionDigits_ + droppedDigits_ - sticky;
  return parseLongDecimal(text);
}

std::uint32_t ValueReader::slotBits() const noexcept { return slotOfDouble(doubleBits()); }

}  // namespace vornel

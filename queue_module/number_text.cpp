#include "queue_module/number_text.h"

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

  // this = floor(this / divisor); returns the remainder.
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

  int bitLength() const {
    if (size == 0) return 0;
    int bits = 32 * (size - 1);
    for (std::uint32_t top = limb[size - 1]; top != 0; top >>= 1) ++bits;
    return bits;
  }

  bool bit(std::int64_t position) const {
    if (position < 0 || position >= 32 * static_cast<std::int64_t>(size)) return false;
    return ((limb[position / 32] >> (position % 32)) & 1u) != 0;
  }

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
template <int Capacity>
std::uint64_t roundToFormat(const BigUnsigned<Capacity>& value, std::int64_t exponent2, bool sticky,
                            BinaryFormat format, Ties ties) {
  const std::int64_t length = value.bitLength();
  std::int64_t lsbExponent = length - format.precision + exponent2;
  if (lsbExponent < format.minLsbExponent) lsbExponent = format.minLsbExponent;
  const std::int64_t bias = static_cast<std::int64_t>(format.maxBiasedExponent / 2);
  const std::uint64_t infinity = format.maxBiasedExponent << (format.precision - 1);
  if (lsbExponent + format.precision - 1 + bias >=
      static_cast<std::int64_t>(format.maxBiasedExponent)) {
    return infinity;
  }
  const std::int64_t shift = lsbExponent - exponent2;
  std::uint64_t significand;
  if (shift <= 0) {
    significand = value.bitsFrom(0) << -shift;
  } else {
    significand = value.bitsFrom(shift) & ((std::uint64_t{1} << format.precision) - 1);
    const bool roundBit = value.bit(shift - 1);
    const bool below = sticky || value.anyBitBelow(shift - 1);
    if (roundBit && (below || (ties == Ties::ToEven && (significand & 1u) != 0))) ++significand;
    if (significand == std::uint64_t{1} << format.precision) {
      significand >>= 1;
      ++lsbExponent;
    }
  }
  const std::uint64_t hidden = std::uint64_t{1} << (format.precision - 1);
  if (significand < hidden) return significand;  // subnormal, or zero after underflow
  const std::uint64_t biased =
      static_cast<std::uint64_t>(lsbExponent + format.precision - 1 + bias);
  if (biased >= format.maxBiasedExponent) return infinity;
  return ((biased - 1) << (format.precision - 1)) + significand;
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
// full stop; it is kept within +-kExponentLimit, which is far beyond every finite double.
struct DecimalText {
  bool negative = false;
  const char* digitsBegin = nullptr;
  const char* digitsEnd = nullptr;
  std::int64_t exponent10 = 0;
};

constexpr std::int64_t kExponentLimit = 100000000;

// Reads the exponent digits from p; returns their value (capped at kExponentLimit) and moves p
// past them.
std::int64_t readExponentDigits(const char*& p, const char* end) {
  std::int64_t value = 0;
  for (; p != end && isDigit(*p); ++p) {
    if (value < kExponentLimit) value = value * 10 + (*p - '0');
  }
  return value;
}

// The exponent part at p, or 0 when p does not start one. An exponent letter without digits
// reads as 0 too, which is what leaving it out of the number gives.
std::int64_t readExponent(const char* p, const char* end) {
  if (p == end || (*p != 'e' && *p != 'E' && *p != 'd' && *p != 'D')) return 0;
  ++p;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const std::int64_t value = readExponentDigits(p, end);
  return negative ? -value : value;
}

// Returns false when the text has no digits.
bool scanDecimal(const char* begin, const char* end, DecimalText& text) {
  const char* p = skipSpace(begin, end);
  if (p != end && (*p == '+' || *p == '-')) text.negative = *p++ == '-';
  text.digitsBegin = p;
  while (p != end && isDigit(*p)) ++p;
  const bool integerDigits = p != text.digitsBegin;
  std::int64_t fractionDigits = 0;
  if (p != end && *p == '.') {
    const char* const point = ++p;
    while (p != end && isDigit(*p)) ++p;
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

// The significant digits of a decimal as an integer: value = digits * 10^exponent10.
template <int Capacity>
struct Significand {
  BigUnsigned<Capacity> digits{0};
  int digitCount = 0;  // significant digits in `digits`, trailing zeros not included
  std::int64_t exponent10 = 0;
};

// The value (digits * 5^exponent10 * 2^exponent10) as double bits, sign clear. `digits` is not 0
// and the magnitude lies within [kMinMagnitude, kMaxMagnitude].
template <int Capacity>
std::uint64_t significandToDouble(Significand<Capacity>& number) {
  BigUnsigned<Capacity>& value = number.digits;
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
template <int Capacity>
std::uint64_t decimalToDouble(bool negative, Significand<Capacity>& number) {
  const std::uint64_t sign = negative ? kDoubleSign : 0;
  if (number.digitCount == 0) return sign;
  const std::int64_t magnitude = number.digitCount + number.exponent10;
  if (magnitude > kMaxMagnitude) return sign | kDoubleInfinity;
  if (magnitude < kMinMagnitude) return sign;
  return sign | significandToDouble(number);
}

constexpr std::uint64_t kPowersOf10Wide[] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000,
                                             10000000000000000000u};

// Collects up to 19 significant digits into a 64-bit integer. Returns false when there are more.
bool collectShortSignificand(const DecimalText& text, std::uint64_t& digits, int& digitCount,
                             std::int64_t& trailingZeros) {
  constexpr int kMaxShortDigits = 19;
  digits = 0;
  digitCount = 0;
  trailingZeros = 0;
  for (const char* p = text.digitsBegin; p != text.digitsEnd; ++p) {
    const char c = *p;
    if (c == '.') continue;
    if (c == '0') {
      if (digitCount != 0) ++trailingZeros;
      continue;
    }
    const std::int64_t grown = digitCount + trailingZeros + 1;
    if (grown > kMaxShortDigits) return false;
    digits = digits * kPowersOf10Wide[grown - digitCount] + static_cast<std::uint64_t>(c - '0');
    digitCount = static_cast<int>(grown);
    trailingZeros = 0;
  }
  return true;
}

// Collects the first kKeptDigits significant digits, standing in a final 1 for any nonzero digit
// beyond them.
template <int Capacity>
void collectLongSignificand(const DecimalText& text, Significand<Capacity>& number) {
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

// Large enough for kKeptDigits + 1 digits (2663 bits) and for the dividend of the smallest
// magnitudes: 57 + 2.3223 * (kKeptDigits + 1 - kMinMagnitude) bits.
constexpr int kLongCapacity = 100;

std::uint64_t parseLongDecimal(const DecimalText& text) {
  Significand<kLongCapacity> number;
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
  BigUnsigned<3> product(value.significand);
  product.multiplyAdd(kTenthSignificand, 0);
  return roundToFormat(product, value.exponent2 + kTenthExponent, false, kDouble, Ties::ToEven);
}

// Single bits (sign clear) of fl32 of a finite double magnitude.
std::uint32_t doubleToSingle(std::uint64_t magnitudeBits) {
  if (magnitudeBits == 0) return 0;
  const Unpacked value = unpackDouble(magnitudeBits);
  const BigUnsigned<2> significand(value.significand);
  return static_cast<std::uint32_t>(
      roundToFormat(significand, value.exponent2, false, kSingle, Ties::ToEven));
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
  const char* p = skipSpace(begin, end);
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint32_t value = 0;
  for (; p != end && isDigit(*p); ++p) value = value * 10u + static_cast<std::uint32_t>(*p - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

std::uint64_t parseDoubleBits(const char* begin, const char* end) noexcept {
  DecimalText text;
  if (!scanDecimal(begin, end, text)) return 0;
  std::uint64_t digits;
  int digitCount;
  std::int64_t trailingZeros;
  if (!collectShortSignificand(text, digits, digitCount, trailingZeros))
    return parseLongDecimal(text);
  Significand<8> number;
  number.digits = BigUnsigned<8>(digits);
  number.digitCount = digitCount;
  number.exponent10 = text.exponent10 + trailingZeros;
  constexpr std::int64_t kShortMinExponent = -40;
  constexpr std::int64_t kShortMaxExponent = 40;
  if (number.exponent10 < kShortMinExponent || number.exponent10 > kShortMaxExponent) {
    return parseLongDecimal(text);
  }
  return decimalToDouble(text.negative, number);
}

std::uint32_t parseSlotBits(const char* begin, const char* end) noexcept {
  const std::uint64_t bits = parseDoubleBits(begin, end);
  const std::uint32_t sign = static_cast<std::uint32_t>(bits >> 32) & 0x80000000u;
  const std::uint64_t magnitude = bits & ~kDoubleSign;
  if (magnitude == kDoubleInfinity) return sign | 0x7F800000u;
  if (magnitude == 0) return sign;
  return sign | doubleToSingle(multiplyByTenth(magnitude));
}

}  // namespace vornel

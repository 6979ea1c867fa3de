#pragma once

#include <cstddef>
#include <cstdint>

// The number text of the queue's data file. Every conversion is done in integer arithmetic on bit
// patterns, so the bytes written and the bits read are the same on every build and C runtime and
// do not depend on the floating-point rounding mode or on flush-to-zero / denormals-are-zero.
// Floats and doubles pass in and out as their bit patterns only.
namespace vornel {

// The longest text writeSlotText produces: a minus sign, the 40 integer digits of the largest
// float times 10, the full stop and six decimals.
inline constexpr std::size_t kMaxSlotTextLength = 48;

// The longest text writeInt32 produces: "-2147483648".
inline constexpr std::size_t kMaxInt32TextLength = 11;

// Writes the slot value times 10 (exact as a double) in the layout of "%f": an optional minus
// sign, the integer digits (at least one), a full stop and six decimals. The value is rounded to
// 17 significant digits and then to six decimals, exact halves going away from zero both times;
// digits beyond the 17th significant one are written as 0. Zero of either sign is "0.000000"; a
// negative value that rounds to zero is "-0.000000". Infinities are "1.#INF00" and "-1.#INF00",
// the default NaN (bits 0xFFC00000) "-1.#IND00", any other NaN "1.#QNAN0" or "-1.#QNAN0" by its
// sign. `out` must have room for kMaxSlotTextLength characters; no terminator is written.
// Answers the end of the text.
char* writeSlotText(char* out, std::uint32_t slotBits) noexcept;

// Writes `value` as a plain signed decimal. `out` must have room for kMaxInt32TextLength
// characters; no terminator is written. Answers the end of the text.
char* writeInt32(char* out, std::int32_t value) noexcept;

// Reads [begin, end) as atol reads a write position: white space (tab, line feed, vertical tab,
// form feed, carriage return, space), one optional sign, then decimal digits accumulated modulo
// 2^32, stopping at the first other character. No digits give 0. Reads nothing at or past `end`.
std::int32_t parseWritePosition(const char* begin, const char* end) noexcept;

// Reads [begin, end) as atof reads a number and answers the bits of the nearest double, an exact
// half-way case going toward zero. Syntax: white space as above, one optional sign, digits with
// an optional full stop, and an optional exponent (e, E, d or D, an optional sign, at least one
// digit). Reading stops at the first character that does not fit; no digits give +0.0; words
// (inf, nan) and hexadecimal forms are not recognised. Any number of digits and any exponent are
// read exactly: beyond the double range the result is an infinity of the sign, below it a zero of
// the sign. Reads nothing at or past `end`.
std::uint64_t parseDoubleBits(const char* begin, const char* end) noexcept;

// The slot value that a value token stands for: the double read by parseDoubleBits, multiplied by
// the single-precision constant 0.1 (bits 0x3DCCCCCD) in double precision, rounded to single
// precision. Both roundings are to nearest, ties to even, with subnormals and overflow as IEEE
// arithmetic gives them. Answers the float's bits.
std::uint32_t parseSlotBits(const char* begin, const char* end) noexcept;

// The write position of a token handed over in pieces: after take() has seen every piece of the
// token in order (any number, of any sizes, empty ones included), value() is what
// parseWritePosition gives for the whole token.
class WritePositionReader {
 public:
  void take(const char* begin, const char* end) noexcept;
  std::int32_t value() const noexcept {
    return static_cast<std::int32_t>(negative_ ? 0u - value_ : value_);
  }

 private:
  enum class Stage : std::uint8_t { Space, Digits, Done };
  Stage stage_ = Stage::Space;
  bool negative_ = false;
  std::uint32_t value_ = 0;  // the digits so far, modulo 2^32
};

// The leading significant digits that decide how any decimal rounds to a double: every double and
// every midpoint between neighbouring doubles has at most 768 of them, so the digits beyond these
// matter only in whether one of them is nonzero.
inline constexpr int kKeptSignificantDigits = 800;

// The value of a token handed over in pieces, in bounded memory whatever the token's length: after
// take() has seen every piece of the token in order (any number, of any sizes, empty ones
// included), doubleBits() and slotBits() are what parseDoubleBits and parseSlotBits give for the
// whole token.
class ValueReader {
 public:
  void take(const char* begin, const char* end) noexcept;
  std::uint64_t doubleBits() const noexcept;
  std::uint32_t slotBits() const noexcept;

 private:
  enum class Stage : std::uint8_t {
    Space,
    Integer,
    Fraction,
    ExponentLetter,
    ExponentDigits,
    Done
  };
  const char* takeDigits(const char* p, const char* end) noexcept;

  Stage stage_ = Stage::Space;
  bool negative_ = false;
  bool anyDigit_ = false;  // a digit before the exponent: without one the token reads as +0.0
  bool exponentNegative_ = false;
  // The significant digits from the first nonzero one, up to kKeptSignificantDigits of them, then
  // a 1 that stands for the digits beyond them once one of those is nonzero.
  char kept_[kKeptSignificantDigits + 1];
  int keptCount_ = 0;
  bool droppedNonzero_ = false;
  std::int64_t droppedDigits_ = 0;   // significant digits beyond the kept ones
  std::int64_t fractionDigits_ = 0;  // digits after the full stop, leading zeros included
  std::int64_t exponent_ = 0;        // the exponent's digits, capped as parseDoubleBits caps them
};

}  // namespace vornel

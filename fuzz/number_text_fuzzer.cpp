// The data file's number text. Each input is read as text by every reader, from a heap buffer of
// exactly its size so that AddressSanitizer catches any read past the end; the readers are
// compared with reference readings, and the readers of tokens in pieces with the whole-token ones.
// The input's first bytes are also a slot value and a write position for the writers, whose every
// output must read back to the value it stands for.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_check.h"
#include "queue_module/data_file/number_text.h"

namespace {

using fuzz::check;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* p, const char* end) {
  while (p < end && isSpace(*p)) ++p;
  return p;
}

// atol as the file reads a write position: digits accumulated modulo 2^32.
std::int32_t referenceWritePosition(const char* p, const char* end) {
  p = skipSpace(p, end);
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint32_t value = 0;
  while (p < end && isDigit(*p)) value = value * 10u + static_cast<std::uint32_t>(*p++ - '0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

// The part of the text that the value syntax accepts, spelled so that strtod reads the same
// number (exponent letter e); "0" when it has no digits.
std::string acceptedNumber(const char* p, const char* end) {
  p = skipSpace(p, end);
  std::string text;
  if (p < end && (*p == '+' || *p == '-')) text += *p++;
  int digits = 0;
  while (p < end && isDigit(*p)) text += *p++, ++digits;
  if (p < end && *p == '.') {
    text += *p++;
    while (p < end && isDigit(*p)) text += *p++, ++digits;
  }
  if (digits == 0) return "0";
  if (p < end && (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D')) {
    const char* q = p + 1;
    std::string exponent = "e";
    if (q < end && (*q == '+' || *q == '-')) exponent += *q++;
    if (q < end && isDigit(*q)) {
      while (q < end && isDigit(*q)) exponent += *q++;
      text += exponent;
    }
  }
  return text;
}

// strtod rounds half-way cases to even, the file's reader toward zero: they may differ by one
// unit in the last place, toward zero, and only then.
bool sameReading(std::uint64_t read, std::uint64_t reference) {
  if (read == reference) return true;
  const std::uint64_t sign = std::uint64_t{1} << 63;
  return (read & sign) == (reference & sign) && (read & ~sign) + 1 == (reference & ~sign);
}

std::uint32_t slotOf(std::uint64_t doubleBits) {
  const double tenth = static_cast<double>(std::bit_cast<float>(0x3DCCCCCDu));
  return std::bit_cast<std::uint32_t>(
      static_cast<float>(std::bit_cast<double>(doubleBits) * tenth));
}

// The readers of tokens in pieces after `text` was handed to them in pieces of 0 to 16 bytes,
// each in a heap buffer of exactly its size. The sizes follow from the text, so a finding replays.
template <typename Reader>
Reader readInPieces(const char* text, std::size_t size) {
  std::uint32_t state = 2166136261u;  // FNV-1a of the text, then a linear congruential sequence
  for (std::size_t i = 0; i < size; ++i)
    state = (state ^ static_cast<std::uint8_t>(text[i])) * 16777619u;
  Reader reader;
  for (std::size_t at = 0, n = 0; at < size; at += n) {
    state = state * 1664525u + 1013904223u;
    n = std::min<std::size_t>((state >> 24) % 17, size - at);
    auto piece = std::make_unique<char[]>(n);
    std::memcpy(piece.get(), text + at, n);
    reader.take(piece.get(), piece.get() + n);
  }
  return reader;
}

void checkReadersInPieces(const char* text, std::size_t size) {
  const char* end = text + size;
  check(readInPieces<vornel::WritePositionReader>(text, size).value() ==
            vornel::parseWritePosition(text, end),
        "a write position in pieces reads as the whole token");
  const vornel::ValueReader value = readInPieces<vornel::ValueReader>(text, size);
  check(value.doubleBits() == vornel::parseDoubleBits(text, end),
        "a value in pieces reads as the whole token");
  check(value.slotBits() == vornel::parseSlotBits(text, end),
        "a slot in pieces reads as the whole token");
}

void checkReaders(const char* text, std::size_t size) {
  const char* end = text + size;
  check(vornel::parseWritePosition(text, end) == referenceWritePosition(text, end),
        "write position reads as atol modulo 2^32");
  const std::uint64_t read = vornel::parseDoubleBits(text, end);
  const std::string accepted = acceptedNumber(text, end);
  const std::uint64_t reference =
      std::bit_cast<std::uint64_t>(std::strtod(accepted.c_str(), nullptr));
  check(sameReading(read, reference), "value reads as the nearest double");
  check(vornel::parseSlotBits(text, end) == slotOf(read), "slot is the reading times 0.1f");
}

// Rounds the decimal digits `digits` (the first `integerDigits` of them before the full stop) at
// digit position `keep`, an exact half going away from zero, and zeroes the digits after it.
void roundAwayFromZero(std::string& digits, std::size_t& integerDigits, std::size_t keep) {
  if (keep >= digits.size()) return;
  const bool up = digits[keep] >= '5';
  std::fill(digits.begin() + static_cast<std::ptrdiff_t>(keep), digits.end(), '0');
  if (!up) return;
  std::size_t i = keep;
  while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
  if (i == 0) {
    digits.insert(digits.begin(), '1');
    ++integerDigits;
  } else {
    ++digits[i - 1];
  }
}

// The slot text worked out on the exact decimal expansion of ten times the slot (which printf
// gives in full): 17 significant digits, then six decimals, halves away from zero both times.
std::string referenceSlotText(float value) {
  char expansion[512];
  std::snprintf(expansion, sizeof expansion, "%.200f",
                std::fabs(10.0 * static_cast<double>(value)));
  std::string digits = expansion;
  std::size_t integerDigits = digits.find('.');
  digits.erase(integerDigits, 1);
  const std::size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos) roundAwayFromZero(digits, integerDigits, first + 17);
  roundAwayFromZero(digits, integerDigits, integerDigits + 6);
  std::string whole = digits.substr(0, integerDigits);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return (value < 0 ? "-" : "") + whole + "." + digits.substr(integerDigits, 6);
}

bool hasSlotLayout(const std::string& text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  const std::size_t digits = i;
  while (i < text.size() && isDigit(text[i])) ++i;
  if (i == digits || i + 7 != text.size() || text[i] != '.') return false;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    if (!isDigit(text[k])) return false;
  }
  // Digits beyond the 17th significant one are written as 0.
  std::size_t significant = 0;
  bool leading = true;
  for (std::size_t k = digits; k < text.size(); ++k) {
    if (text[k] == '.') continue;
    if (leading && text[k] == '0') continue;
    leading = false;
    if (++significant > 17 && text[k] != '0') return false;
  }
  return true;
}

const char* nonFiniteText(std::uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  if ((bits & 0x7FFFFFFFu) == 0x7F800000u) return negative ? "-1.#INF00" : "1.#INF00";
  if (bits == 0xFFC00000u) return "-1.#IND00";
  return negative ? "-1.#QNAN0" : "1.#QNAN0";
}

std::string written(char* (*writer)(char*, std::uint32_t), std::uint32_t bits, std::size_t room) {
  auto out = std::make_unique<char[]>(room);
  const char* begin = out.get();
  const char* end = writer(out.get(), bits);
  check(end >= begin && end <= begin + room, "writer stays within its room");
  return std::string(begin, end);
}

// A slot value comes back to within half a unit of the file's sixth decimal of ten times it
// (5e-8), or of its 17th significant digit, plus the single-precision rounding of the reading.
void checkSlotRoundTrip(std::uint32_t bits) {
  const std::string text = written(&vornel::writeSlotText, bits, vornel::kMaxSlotTextLength);
  const float value = std::bit_cast<float>(bits);
  const std::uint32_t back = vornel::parseSlotBits(text.data(), text.data() + text.size());
  if (!std::isfinite(value)) {
    check(text == nonFiniteText(bits), "non-finite slots are written in their fixed forms");
    check(back == std::bit_cast<std::uint32_t>(std::signbit(value) ? -0.1f : 0.1f),
          "non-finite slots read back as 0.1 of their sign");
    return;
  }
  check(hasSlotLayout(text), "finite slots are written as %f writes them");
  check(text == referenceSlotText(value), "slot text rounds exactly");
  const double tenTimes = 10.0 * static_cast<double>(value);
  const double reading =
      std::bit_cast<double>(vornel::parseDoubleBits(text.data(), text.data() + text.size()));
  // The text is within 5e-7 of ten times the slot (plus the 17-digit rounding), and the reading
  // is the double nearest the text, within half a unit in its last place: 2^-53 of it.
  check(std::fabs(reading - tenTimes) <= 5e-7 * (1 + 1e-9) + std::fabs(tenTimes) * 0x1p-52,
        "the text is ten times the slot to six decimals and 17 significant digits");
  const float slot = std::bit_cast<float>(back);
  check(std::fabs(slot - value) <= 5e-8 * (1 + 1e-6) + std::fabs(value) * 0x1p-23,
        "a slot reads back to within the file's precision");
  check(std::signbit(slot) == (text[0] == '-'), "the reading has the written sign");
}

void checkWritePositionRoundTrip(std::int32_t position) {
  char room[vornel::kMaxInt32TextLength];
  const char* out = room;
  const char* end = vornel::writeInt32(room, position);
  check(end > out && end <= out + sizeof room, "write position text within its room");
  check(vornel::parseWritePosition(out, end) == position, "write position reads back");
  check(std::string(out, end) == std::to_string(position), "write position as %d writes it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = std::make_unique<char[]>(size);
  std::memcpy(text.get(), data, size);
  checkReaders(text.get(), size);
  checkReadersInPieces(text.get(), size);
  if (size >= 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data, sizeof bits);
    checkSlotRoundTrip(bits);
    checkWritePositionRoundTrip(static_cast<std::int32_t>(bits));
  }
  return 0;
}

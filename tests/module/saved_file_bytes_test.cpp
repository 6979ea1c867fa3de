// The data file that the built library writes when it closes, compared byte for byte with the
// expected text below. Every build (64-bit and 32-bit Linux, 32-bit Windows under wine) runs this
// same test against the same bytes, so a pass on all of them means that they write identical
// files from identical slots.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/module/patch_fixture.h"

namespace {

// Slot values as bit patterns, each with the text the file holds for it (ten times the value).
struct SlotText {
  std::uint32_t bits;
  const char* text;
};

const SlotText kSlots[] = {
    {0x3F000000, "5.000000"},   // 0.5
    {0xBE800000, "-2.500000"},  // -0.25
    {0x80000000, "0.000000"},   // -0.0: zero is written without its sign
    {0xB22BCC77, "-0.000000"},  // -1e-8: a negative value that rounds to zero keeps its sign
    {0x3B800000, "0.039063"},   // 0.00390625: an exact half at the sixth decimal, away from zero
    {0xBB800000, "-0.039063"},
    {0x7F7FFFFF, "3402823466385288600000000000000000000000.000000"},  // largest float
    {0x00000001, "0.000000"},                                         // smallest denormal
    {0x7F800000, "1.#INF00"},
    {0xFFC00000, "-1.#IND00"},        // the default NaN of invalid operations
    {0x3DCCCCCD, "1.000000"},         // 0.1f is slightly above 0.1
    {0xC7F12065, "-1234567.890625"},  // -123456.789f
    {0xF149F2CA, "-10000000150474662000000000000000.000000"},  // -1e30f: 17 digits, then zeros
};

// The 13 values above in slots 0 to 12 and write position 0: ten values on the first line after
// the position, three on the second.
const char kExpectedFile[] =
    "0, 5.000000, -2.500000, 0.000000, -0.000000, 0.039063, -0.039063, "
    "3402823466385288600000000000000000000000.000000, 0.000000, 1.#INF00, -1.#IND00\r\n"
    "1.000000, -1234567.890625, -10000000150474662000000000000000.000000\r\n";

TEST(SavedFileBytes, AreTheSameOnEveryBuild) {
  std::string fromTable = "0, ";
  for (std::size_t i = 0; i < std::size(kSlots); ++i) {
    fromTable += kSlots[i].text;
    fromTable += i == 9 || i + 1 == std::size(kSlots) ? "\r\n" : ", ";
  }
  ASSERT_EQ(fromTable, kExpectedFile) << "the table and the expected file disagree";

  ScratchDirectory dir;
  {
    Patch patch(dir.path());
    patch.host.setChoice(queue_pin::kUseFile, 1);
    // A new length with Use File? at Yes reads the (missing) file: write position 0.
    patch.host.setFloat(queue_pin::kQueueLength, static_cast<float>(std::size(kSlots)));
    std::vector<float> values;
    for (const SlotText& slot : kSlots) values.push_back(std::bit_cast<float>(slot.bits));
    patch.push(values);
    EXPECT_EQ(patch.host.close(), 1);
  }
  EXPECT_EQ(dir.read("Vornel2Data.txt"), std::string(kExpectedFile));
}

}  // namespace

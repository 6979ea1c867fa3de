// How semhost info shows a description's flags and default.
#include <gtest/gtest.h>

#include "host/hosting/pin_names.h"

namespace {

using vornel::PinDescription;

TEST(FlagsText, NamesTheBitsThePinTableReadsAndNumbersTheOthers) {
  // Named bits show their name and hex value, the others their bit number. INT32_MIN has only bit
  // 31 set, and must print as 0x80000000 without a minus sign or extra digits.
  const std::pair<std::int32_t, const char*> cases[] = {
      {0, "none"},
      {0x200, "bit 9 (0x200)"},
      {0x10 | 0x200, "bit 4 (0x10), bit 9 (0x200)"},
      {0x8 | 0x400 | 0x8000, "repeats-last (0x8), not-in-table (0x400), table-anyway (0x8000)"},
      {0x1, "bit 0 (0x1)"},
      {INT32_MIN, "bit 31 (0x80000000)"},
  };
  for (const auto& [flags, shown] : cases) {
    EXPECT_EQ(semhost::flagsText(flags), shown) << flags;
  }
}

TEST(DefaultShown, PutsAnEnumerationsChoiceBesideItsIndexAndTheIndexBesideItsName) {
  const PinDescription cases[] = {
      {nullptr, 3, 0, "Use File?", "0", "No,Yes", 0, 0},
      {nullptr, 3, 0, "Use File?", "Yes", "No,Yes", 0, 0},
      {nullptr, 3, 0, "Use File?", "2", "No,Yes", 0, 0},     // no such choice
      {nullptr, 3, 0, "Mode", "0", nullptr, 0, 0},           // no list of choices
      {nullptr, 3, 6, "Queue Length", "0", "No,Yes", 0, 0},  // not an enumeration
      {nullptr, 3, 0, "Use File?", nullptr, "No,Yes", 0, 0},
  };
  // A default that is an index gets its choice in brackets, and one that is a choice gets its
  // index. With nothing to pair it with, the default is shown as it stands, and a null default
  // gives an empty text.
  const char* shown[] = {"0 (No)", "Yes (1)", "2", "0", "0", ""};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(semhost::defaultShown(cases[i]), shown[i]) << i;
  }
}

}  // namespace

// semhost's one numbering of pins: the table a module builds from the host's pin count and its
// descriptions.
#include <gtest/gtest.h>

#include "host/hosting/pin_table_view.h"

namespace {

using semhost::PinTableView;
using vornel::PinDescription;

constexpr std::int32_t kLeftOut = vornel::kPinFlagNotInTable;
constexpr std::int32_t kEntered = vornel::kPinFlagNotInTable | vornel::kPinFlagTableAnyway;
constexpr std::int32_t kRepeats = vornel::kPinFlagRepeatsLast;

// An audio output without a variable or default: the numbering cases differ only in names, flags,
// order and pin count.
PinDescription pin(const char* name, std::int32_t flags) {
  return {nullptr, 1, 5, name, nullptr, nullptr, flags, 0};
}

// The names of the table's pins, in table order, and each description's table index.
struct Numbering {
  std::vector<std::string> names;
  std::vector<std::int32_t> entryOf;
  std::int32_t pinCount;
};

Numbering numbering(const PinTableView& table) {
  Numbering n{{}, {}, table.pinCount()};
  for (const auto& d : table.pins()) n.names.push_back(d.name);
  // Goes over the descriptions, not the table's pins, so a description without an entry shows up
  // as -1 and repeats add nothing here.
  for (std::size_t j = 0; j < table.descriptions().size(); ++j) {
    n.entryOf.push_back(table.entryOf(static_cast<std::int32_t>(j)));
  }
  return n;
}

TEST(PinTableView, NumbersPinsAsTheModulesTableDoes) {
  struct Case {
    const char* what;
    std::vector<PinDescription> descriptions;
    // Without a value the table is as long as its entered descriptions: 3 in the first case, where
    // one of four is left out.
    std::optional<std::int32_t> pinCount;
    std::vector<std::string> names;
    std::vector<std::int32_t> entryOf;
    // The reported count can exceed the number of names: with a count of 5 and two plain
    // descriptions, names has 2 elements and this is 5.
    std::int32_t reported;
  };
  // In the second case two descriptions meet a count of 4, so entries 2 and 3 are made from "Out"
  // as #1 and #2, while entryOf still has just two elements.
  const Case cases[] = {
      {"bit 10 leaves a pin out and moves the later ones up; bit 15 keeps it in",
       {pin("In", 0), pin("Spare", kLeftOut), pin("Double", kEntered), pin("Half", 0)},
       std::nullopt,
       {"In", "Double", "Half"},
       {0, -1, 1, 2},
       3},
      {"the repeat step fills the count with the last pin, named <pin> #k",
       {pin("In", 0), pin("Out", kRepeats)},
       4,
       {"In", "Out", "Out #1", "Out #2"},
       {0, 1},
       4},
      {"a count below the descriptions: the first count entries only",
       {pin("A", 0), pin("B", 0), pin("C", kRepeats)},
       2,
       {"A", "B"},
       {0, 1, -1},
       2},
      {"no repeat bit: the entries past the descriptions stay empty",
       {pin("A", 0), pin("B", 0)},
       5,
       {"A", "B"},
       {0, 1},
       5},
      {"a left-out last pin repeats nothing, even with the repeat bit",
       {pin("A", 0), pin("B", kLeftOut | kRepeats)},
       3,
       {"A"},
       {0, -1},
       3},
      {"a pin count of 0: no table", {pin("A", kRepeats)}, 0, {}, {-1}, 0},
  };
  for (const Case& c : cases) {
    const Numbering n = numbering(PinTableView(c.descriptions, c.pinCount));
    EXPECT_EQ(n.names, c.names) << c.what;
    EXPECT_EQ(n.entryOf, c.entryOf) << c.what;
    EXPECT_EQ(n.pinCount, c.reported) << c.what;
  }
}

TEST(PinTableView, RepeatsHaveNoVariableAndTheirNamesOutliveTheCopy) {
  float* buffer = nullptr;
  std::vector<PinDescription> descriptions = {pin("Out", kRepeats)};
  // A variable that is not null lets the test tell the described pin, which keeps it, from its
  // repeats, which must have none.
  descriptions[0].variable = &buffer;
  std::optional<PinTableView> table;
  {
    const PinTableView built(descriptions, 3);
    // The text "Out #2" is in no description; the table makes it. Once built is destroyed, a copy
    // whose name pointers still led into built would dangle, so the copy has to keep the texts
    // alive itself.
    table = built;
  }
  // Stops the test here if the size is wrong, because the lines below index up to entry 2.
  ASSERT_EQ(table->pins().size(), 3u);
  EXPECT_EQ(table->pins()[0].variable, &buffer);
  EXPECT_EQ(table->pins()[1].variable, nullptr);
  EXPECT_STREQ(table->pins()[2].name, "Out #2");
  // Entry 2 is the second repeat of description 0; entry 0 is the described pin itself.
  EXPECT_EQ(table->entries()[2].repeat, 2);
  EXPECT_EQ(table->entries()[2].description, 0);
}

}  // namespace

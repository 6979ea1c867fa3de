// Pins named on the command line: lookups, value parsing, and errors that list what is valid.
#include <gtest/gtest.h>

#include <cmath>

#include "host/common/user_error.h"
#include "host/hosting/pin_values.h"

namespace {

using semhost::parsePinValue;
using semhost::pinByName;
using semhost::PinKind;
using vornel::PinDescription;

// The pins of a module like ours, as descriptions, and pins of every other kind after them: a
// type semhost cannot give a value, an output of a settable type, a pin left out of the table.
const std::vector<PinDescription> kPins = {
    {nullptr, 0, 5, "Input", "0", nullptr, 0, 0},
    {nullptr, 1, 5, "Output", nullptr, nullptr, 0, 0},
    {nullptr, 0, 1, "File Name", "a.txt", "txt", 0, 0},
    {nullptr, 3, 6, "Queue Length", "2", nullptr, 0, 0},
    {nullptr, 3, 0, "Use File?", "0", "No,Yes", 0, 0},
    {nullptr, 3, 4, "Byte", "0", nullptr, 0, 0},
    {nullptr, 3, 8, "Count", "0", nullptr, 0, 0},
    {nullptr, 3, 7, "Type 7", nullptr, nullptr, 0, 0},
    {nullptr, 1, 6, "Level", nullptr, nullptr, 0, 0},
    {nullptr, 3, 6, "Spare", "0", nullptr, vornel::kPinFlagNotInTable, 0},
    {nullptr, 0, 5, "Side", "0", nullptr, 0, 0},
};
// Must stay below kPins: objects in one file are initialised in the order they are defined, and
// this one reads kPins. "Spare" gets no entry, so "Side", description 10, becomes entry 9.
const semhost::PinTableView kTable(kPins, std::nullopt);

// Gives the message of the UserError that run throws. Without a throw it returns a text that
// matches no expected message, so the comparison fails readably; exceptions of other types pass
// through to the test.
std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const semhost::UserError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(PinValues, NamesFindTablePinsOfTheirKindAndErrorsListExactlyTheValidOnes) {
  EXPECT_EQ(pinByName(kTable, "Input", PinKind::AudioInput), 0);
  EXPECT_EQ(pinByName(kTable, "Use File?", PinKind::Settable), 4);
  EXPECT_EQ(pinByName(kTable, "Side", PinKind::AudioInput), 9) << "the table index, not 10";
  EXPECT_EQ(errorOf([] { pinByName(kTable, "Output", PinKind::AudioInput); }),
            "the module has no audio input pin \"Output\"; its audio input pins are \"Input\", "
            "\"Side\"");
  // The list leaves out the audio inputs, the output "Level", "Type 7" with its unsupported type,
  // and "Spare", which has no table entry.
  const std::string settable =
      "its settable pins are \"File Name\", \"Queue Length\", \"Use File?\", \"Byte\", \"Count\"";
  EXPECT_EQ(errorOf([] { pinByName(kTable, "Input", PinKind::Settable); }),
            "the module has no settable pin \"Input\"; " + settable);
  EXPECT_EQ(errorOf([] { pinByName(kTable, "Level", PinKind::Settable); }),
            "the module has no settable pin \"Level\"; " + settable);
  // This pin exists and is a parameter, so the message gives its data type as the reason instead
  // of listing other pins.
  EXPECT_EQ(errorOf([] { pinByName(kTable, "Type 7", PinKind::Settable); }),
            "pin \"Type 7\" has data type 7, which semhost cannot give a value");
  EXPECT_EQ(errorOf([] { pinByName(kTable, "Spare", PinKind::Settable); }),
            "pin \"Spare\" is left out of the module's pin table (flag bit 10), so semhost cannot "
            "set or connect it");
  // A count of 2 keeps only "Input" and "Output". "Byte", description 5, then has no entry, and
  // its message must differ from that of a pin left out by its flag.
  const semhost::PinTableView shortTable(kPins, 2);
  EXPECT_EQ(errorOf([&] { pinByName(shortTable, "Byte", PinKind::Settable); }),
            "pin \"Byte\" is past the pin count (2), so semhost cannot set or connect it");
}

TEST(PinValues, Type8IsASigned32BitIntegerAndType4AnUnsignedByte) {
  EXPECT_EQ(parsePinValue(kPins[6], 6, "-2147483648").word, INT32_MIN);
  EXPECT_EQ(parsePinValue(kPins[6], 6, " 2147483647").word, INT32_MAX);
  // The top value shows that the byte is unsigned: held in a signed byte it would read back as -1.
  EXPECT_EQ(parsePinValue(kPins[5], 5, "255").byte, 255);
  EXPECT_EQ(parsePinValue(kPins[5], 5, "0").byte, 0);
  // The first text is one above the largest int32 and must be refused, not wrapped to a negative
  // number.
  for (const char* bad : {"2147483648", "1.5", "x", ""}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[6], 6, bad); }),
              "pin \"Count\" (int32) takes a whole number from -2147483648 to 2147483647, not \"" +
                  std::string(bad) + "\"");
  }
  for (const char* bad : {"256", "-1"}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[5], 5, bad); }),
              "pin \"Byte\" (uint8) takes a whole number from 0 to 255, not \"" + std::string(bad) +
                  "\"");
  }
}

TEST(PinValues, ChoicesByNameOrIndexNumbersAndTexts) {
  EXPECT_EQ(parsePinValue(kPins[4], 4, "Yes").choice, 1);
  EXPECT_EQ(parsePinValue(kPins[4], 4, "0").choice, 0);
  // "Queue Length" is a float pin, so the fraction is kept as given; parsing neither rounds nor
  // cuts it to a whole number.
  EXPECT_EQ(parsePinValue(kPins[3], 3, "3.9").number, 3.9f);
  EXPECT_EQ(parsePinValue(kPins[3], 3, "-2").number, -2.0f);
  // A text is taken whole, inner spaces included, and an empty one is a valid value, unlike for
  // the number and choice pins.
  EXPECT_EQ(parsePinValue(kPins[2], 2, "patch 1.txt").text, "patch 1.txt");
  EXPECT_EQ(parsePinValue(kPins[2], 2, "").text, "");
  EXPECT_EQ(parsePinValue(kPins[3], 3, " 4 ").number, 4.0f) << "spaces on either side";
  EXPECT_EQ(parsePinValue(kPins[4], 4, "\t1 ").choice, 1);
  // NaN is unequal to itself, so an EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(parsePinValue(kPins[3], 3, "nan").number)) << "any float value";
}

TEST(PinValues, BadValuesSayWhatIsAccepted) {
  // Choice names match by case, so "yes" is not "Yes". An index must be a whole number within the
  // list, here 0 or 1, which rules out "2", "-1" and "1.0".
  for (const char* bad : {"yes", "2", "-1", "", "1.0"}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[4], 4, bad); }),
              "pin \"Use File?\" has no choice \"" + std::string(bad) +
                  "\"; its choices are \"No\", \"Yes\" (or their index from 0)");
  }
  // The whole text has to be one decimal number: trailing characters and hexadecimal are refused.
  // "1e39" would fit a double but is above the largest float, about 3.4e38.
  for (const char* bad : {"four", "", "3 x", "2x", "--2", "0x10", "1e39"}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[3], 3, bad); }),
              "pin \"Queue Length\" takes a number, not \"" + std::string(bad) + "\"");
  }
  // "1" would do for a number pin, so it is the type that is refused here, not the text.
  EXPECT_EQ(errorOf([] { parsePinValue(kPins[7], 7, "1"); }),
            "pin \"Type 7\" has data type 7, which semhost cannot give a value");
  EXPECT_EQ(errorOf([] { semhost::splitAssignment("Queue Length", "--set"); }),
            "--set \"Queue Length\" needs the form NAME=VALUE");
  // The split is at the first equals sign, so a value may contain more of them but a pin name
  // cannot contain one.
  const auto [name, value] = semhost::splitAssignment("a=b=c", "--set");
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b=c");
}

}  // namespace

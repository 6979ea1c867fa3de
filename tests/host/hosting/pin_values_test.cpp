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

// The pins of a module like ours, as descriptions.
const std::vector<PinDescription> kPins = {
    {nullptr, 0, 5, "Input", "0", nullptr, 0, 0},
    {nullptr, 1, 5, "Output", nullptr, nullptr, 0, 0},
    {nullptr, 0, 1, "File Name", "a.txt", "txt", 0, 0},
    {nullptr, 3, 6, "Queue Length", "2", nullptr, 0, 0},
    {nullptr, 3, 0, "Use File?", "0", "No,Yes", 0, 0},
    {nullptr, 3, 4, "Byte", "0", nullptr, 0, 0},
};

std::string errorOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const semhost::UserError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(PinValues, NamesFindPinsOfTheirKindAndErrorsListTheValidOnes) {
  EXPECT_EQ(pinByName(kPins, "Input", PinKind::AudioInput), 0);
  EXPECT_EQ(pinByName(kPins, "Use File?", PinKind::Settable), 4);
  EXPECT_EQ(errorOf([] { pinByName(kPins, "Output", PinKind::AudioInput); }),
            "the module has no audio input pin \"Output\"; its audio input pins are \"Input\"");
  EXPECT_EQ(errorOf([] { pinByName(kPins, "Input", PinKind::Settable); }),
            "the module has no settable pin \"Input\"; its settable pins are \"File Name\", "
            "\"Queue Length\", \"Use File?\", \"Byte\"");
}

TEST(PinValues, ChoicesByNameOrIndexNumbersAndTexts) {
  EXPECT_EQ(parsePinValue(kPins[4], 4, "Yes").choice, 1);
  EXPECT_EQ(parsePinValue(kPins[4], 4, "0").choice, 0);
  EXPECT_EQ(parsePinValue(kPins[3], 3, "3.9").number, 3.9f);
  EXPECT_EQ(parsePinValue(kPins[3], 3, "-2").number, -2.0f);
  EXPECT_EQ(parsePinValue(kPins[2], 2, "patch 1.txt").text, "patch 1.txt");
  EXPECT_EQ(parsePinValue(kPins[2], 2, "").text, "");
  EXPECT_EQ(parsePinValue(kPins[3], 3, " 4 ").number, 4.0f) << "spaces on either side";
  EXPECT_EQ(parsePinValue(kPins[4], 4, "\t1 ").choice, 1);
  EXPECT_TRUE(std::isnan(parsePinValue(kPins[3], 3, "nan").number)) << "any float value";
}

TEST(PinValues, BadValuesSayWhatIsAccepted) {
  for (const char* bad : {"yes", "2", "-1", "", "1.0"}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[4], 4, bad); }),
              "pin \"Use File?\" has no choice \"" + std::string(bad) +
                  "\"; its choices are \"No\", \"Yes\" (or their index from 0)");
  }
  for (const char* bad : {"four", "", "3 x", "2x", "--2", "0x10", "1e39"}) {
    EXPECT_EQ(errorOf([&] { parsePinValue(kPins[3], 3, bad); }),
              "pin \"Queue Length\" takes a number, not \"" + std::string(bad) + "\"");
  }
  EXPECT_EQ(errorOf([] { parsePinValue(kPins[5], 5, "1"); }),
            "pin \"Byte\" has data type byte, which semhost cannot set");
  EXPECT_EQ(errorOf([] { semhost::splitAssignment("Queue Length", "--set"); }),
            "--set \"Queue Length\" needs the form NAME=VALUE");
  const auto [name, value] = semhost::splitAssignment("a=b=c", "--set");
  EXPECT_EQ(name, "a");
  EXPECT_EQ(value, "b=c");
}

}  // namespace

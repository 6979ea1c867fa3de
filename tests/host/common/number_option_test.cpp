// Number options: values read whole, and every refusal in the one form that names the option,
// what it takes and the text given.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/common/number_option.h"
#include "host/common/user_error.h"

namespace {

// Option texts are read as numbers, and refused ones are compared with their full message. The
// helper here runs one read and returns the text of its UserError, or "(taken)" when nothing is
// thrown, which equals no expected message and so fails the comparison.
std::string refusal(const std::function<void()>& read) {
  try {
    read();
  } catch (const semhost::UserError& e) {
    return e.what();
  }
  return "(taken)";
}

TEST(NumberOption, ReadsWholeValues) {
  EXPECT_EQ(semhost::finiteNumberOption("--rate", " 44100.5\t"), 44100.5);
  // The upper bound is itself allowed: 1 << 20 is 1048576.
  EXPECT_EQ(semhost::wholeNumberOption("--block", "1048576", 1, 1 << 20), 1 << 20);
  // The largest 64-bit value, 2^64 - 1, has every bit set, hence ~0ull.
  EXPECT_EQ(semhost::unsignedNumberOption("--seed", "18446744073709551615"), ~0ull);
}

TEST(NumberOption, RefusalsNameTheOptionWhatItTakesAndTheText) {
  // Each read is stored as a callable so that it runs inside the helper's try block. The last row
  // is 2^64, one past the largest seed, and must be refused, not wrapped to 0.
  const struct {
    std::function<void()> read;
    const char* message;
  } cases[] = {
      {[] { semhost::finiteNumberOption("--rate", "8000 Hz"); },
       "--rate takes a number, not \"8000 Hz\""},
      {[] { semhost::finiteNumberOption("--seconds", "inf"); },
       "--seconds takes a number, not \"inf\""},
      {[] { semhost::wholeNumberOption("--block", "0", 1, 1 << 20); },
       "--block takes a whole number from 1 to 1048576, not \"0\""},
      {[] { semhost::wholeNumberOption("--repeat", "2.5", 1, 10000); },
       "--repeat takes a whole number from 1 to 10000, not \"2.5\""},
      {[] { semhost::unsignedNumberOption("--seed", "-1"); },
       "--seed takes a whole number from 0 to 2^64 - 1, not \"-1\""},
      {[] { semhost::unsignedNumberOption("--seed", "18446744073709551616"); },
       "--seed takes a whole number from 0 to 2^64 - 1, not \"18446744073709551616\""},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.read), c.message);
}

}  // namespace

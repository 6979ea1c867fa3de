// semhost bench: which input it clocks, and the shape of what it prints, on the built module.
// The figures themselves are measurements and are not asserted.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/commands/bench/bench_command.h"
#include "host/common/user_error.h"
#include "host/loading/module_library.h"

namespace {

using vornel::PinDataType;
using vornel::PinDirection;

// Only the direction, the data type and the name are filled in; the pointers are null and the last
// two fields 0, so a choice of pin made from these can rest on those three alone.
vornel::PinDescription pin(const char* name, PinDirection direction, PinDataType type) {
  return {nullptr,
          static_cast<std::int32_t>(direction),
          static_cast<std::int32_t>(type),
          name,
          nullptr,
          nullptr,
          0,
          0};
}

// The answer is an index into the whole pin list, outputs and parameters counted, not a rank among
// the audio inputs. In the third case the audio inputs sit at 1, 3 and 4, so the second one is 3.
TEST(Bench, TheDefaultClockPin) {
  const auto in = [](const char* name) {
    return pin(name, PinDirection::Input, PinDataType::AudioStream);
  };
  const auto out = pin("Out", PinDirection::Output, PinDataType::AudioStream);
  // It shares the clock's name but is a parameter, and the name alone must not decide: the third
  // case has it at index 2 and still expects 3.
  const auto next = pin("Next", PinDirection::Parameter, PinDataType::Float);
  const struct {
    const char* what;
    std::vector<vornel::PinDescription> pins;
    std::int32_t clock;
  } cases[] = {
      {"Next first", {in("Next"), in("A"), in("B")}, 0},
      {"Next last", {in("A"), out, in("B"), in("Next")}, 3},
      {"no Next: the second audio input", {out, in("A"), next, in("B"), in("C")}, 3},
      {"one audio input", {out, in("A")}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(semhost::defaultClockPin(c.pins), c.clock) << c.what;
  // With no audio input there is nothing to clock, which is told by an empty optional, since 0
  // would be a valid pin.
  EXPECT_EQ(semhost::defaultClockPin({out, next}), std::nullopt) << "a generator";
}

// The JSON test works out its expected figures from this block of 100 and rate of 48000, so the
// values here and the factors there must change together.
semhost::BenchOptions quickRun(bool json) {
  semhost::BenchOptions options;
  options.modulePath = VORNEL_MODULE_PATH;
  options.settings.seconds = 0.002;
  options.settings.blockSize = 100;
  options.settings.sampleRate = 48000;
  options.json = json;
  return options;
}

// The order matters: the JSON test matches these by index, the table test line by line.
const char* const kPatterns[] = {"no edges", "clock every 64 samples", "edge every other sample",
                                 "random clock"};

TEST(Bench, JsonHasEveryPatternWithFiguresThatAgree) {
  std::ostringstream out;
  ASSERT_EQ(semhost::runBench(quickRun(true), nullptr, out), 0);
  const auto document = nlohmann::json::parse(out.str());
  EXPECT_EQ(document["name"], "RB_Vornel2");
  EXPECT_EQ(document["clockPin"], "Next");
  EXPECT_EQ(document["block"], 100);
  EXPECT_EQ(document["rate"], 48000.0);
  ASSERT_EQ(document["patterns"].size(), std::size(kPatterns));
  for (std::size_t i = 0; i < std::size(kPatterns); ++i) {
    const auto& p = document["patterns"][i];
    EXPECT_EQ(p["pattern"], kPatterns[i]);
    const double ns = p["nsPerSample"], copy = p["copyNsPerSample"];
    EXPECT_TRUE(std::isfinite(ns) && ns > 0.0 && std::isfinite(copy) && copy > 0.0) << p;
    // The derived figures must follow from the measured ones. At 100 ns per sample, a block is
    // 10000 ns and the real-time share is 100 * 1e-9 * 48000 = 0.0048.
    EXPECT_DOUBLE_EQ(p["nsPerBlock"].get<double>(), ns * 100);
    EXPECT_DOUBLE_EQ(p["timesCopy"].get<double>(), ns / copy);
    EXPECT_DOUBLE_EQ(p["realTimeShare"].get<double>(), ns * 1e-9 * 48000);
  }
}

TEST(Bench, TableHasAHeaderAndALinePerPattern) {
  std::ostringstream out;
  semhost::BenchOptions options = quickRun(false);
  // Overrides the default, which is "Next" for this module as the JSON test shows, so the header
  // line must name the chosen pin.
  options.settings.clockPin = "Input";
  ASSERT_EQ(semhost::runBench(options, nullptr, out), 0);
  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("RB_Vornel2 on ", 0), 0u) << line;
  EXPECT_NE(line.find("\"Input\" clocked"), std::string::npos) << line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("Pattern ", 0), 0u) << line;
  for (const char* pattern : kPatterns) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(pattern, 0), 0u) << line;
    EXPECT_EQ(line.back(), '%') << line;
  }
}

// Each case spoils one setting of an otherwise good run, so the message can only come from that
// setting.
TEST(Bench, UserErrors) {
  const struct {
    const char* what;
    void (*change)(semhost::BenchSettings&);
    const char* said;
  } cases[] = {
      {"clock pin that is no audio input", [](semhost::BenchSettings& s) { s.clockPin = "Output"; },
       "no audio input pin \"Output\"; its audio input pins are \"Input\", \"Next\""},
      {"no time", [](semhost::BenchSettings& s) { s.seconds = 0; }, "--seconds must be above 0"},
      {"rate", [](semhost::BenchSettings& s) { s.sampleRate = 0; }, "--rate must be"},
  };
  for (const auto& c : cases) {
    semhost::BenchOptions options = quickRun(false);
    c.change(options.settings);
    std::ostringstream out;
    try {
      semhost::runBench(options, nullptr, out);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const semhost::UserError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
    }
  }
}

}  // namespace

// semhost's commands on modules unlike ours (tests/host/test_modules/, written from the host
// contract alone): info, list and bench run in this process, apply through semhost itself; each
// render's outputs are compared, bit for bit, with the formula its module's source gives, worked
// out here from the inputs the module saw. (validate runs them from the command-line table.)
#include <gtest/gtest.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/commands/apply/apply_command.h"
#include "host/commands/bench/bench_command.h"
#include "host/commands/info/info_command.h"
#include "host/commands/list/list_command.h"
#include "host/common/user_error.h"
#include "host/loading/module_library.h"
#include "tests/scratch_directory.h"

namespace {

// The name goes in without its extension; the listing test, by contrast, looks its files up with
// ".sem".
std::string modulePath(const std::string& name) {
  return std::string(TEST_MODULE_DIR) + "/" + name + ".sem";
}

// Comparing bits is stricter than comparing floats: 0.0f and -0.0f differ here, while a NaN equals
// another with the same bits.
std::uint32_t bitsOf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// A render's CSV: the columns by name, each a pin's samples.
using Columns = std::map<std::string, std::vector<float>>;

// The header line gives the names, and each later field goes to the column whose name stands at
// the same position. A file that can't be opened gives an empty map, which expectSamples then
// reports as a missing column; a row with more fields than the header makes names.at throw.
Columns readCsv(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::string> names;
  std::stringstream header(line);
  for (std::string name; std::getline(header, name, ',');) names.push_back(name);
  Columns columns;
  while (std::getline(in, line)) {
    std::stringstream row(line);
    std::string field;
    for (std::size_t c = 0; std::getline(row, field, ','); ++c) {
      if (c == 0) continue;  // the sample index
      float value = 0.0f;
      // from_chars ignores the locale and rounds to the nearest float, so the bits survive if the
      // file holds enough digits.
      std::from_chars(field.data(), field.data() + field.size(), value);
      columns[names.at(c)].push_back(value);
    }
  }
  return columns;
}

// The command line of a render: semhost apply, as a user runs it (the module runs in a child
// that semhost supervises, a second semhost on Windows, so the render is not made in this
// process).
std::string applyCommandLine(const semhost::ApplyOptions& o) {
  // Only the options spelled out here reach semhost; a setup that fills in another field of
  // ApplyOptions needs a matching addition. seconds must be set, as it is dereferenced without a
  // check, and the rate loses its fraction.
  std::string line = std::string(SEMHOST_PATH) + " apply " + o.modulePath + " -o " + o.outputPath +
                     " --csv --quiet --rate " + std::to_string(static_cast<int>(o.sampleRate)) +
                     " --seconds " + std::to_string(*o.seconds) + " --block " +
                     std::to_string(o.blockSize) + " --module " +
                     std::to_string(o.module.moduleIndex);
  if (o.module.pinCount) line += " --pin-count " + std::to_string(*o.module.pinCount);
  for (const auto& audio : o.audio) line += " --audio " + audio;
  for (const auto& setting : o.settings) line += " --set " + setting;
  // An entry without "=" is a time and opens an --at group; one with "=" is a change that follows
  // it. {"0.5", "Byte=255"} becomes " --at 0.5 Byte=255", so the order of the entries must be
  // kept.
  for (const auto& change : o.changes)
    line += (change.find('=') == std::string::npos ? " --at " : " ") + change;
  return line;
}

// A render of `module` to CSV, at 20 Hz for one second unless `setup` says otherwise.
Columns render(const std::string& module,
               const std::function<void(semhost::ApplyOptions&)>& setup) {
  ScratchDirectory dir;
  semhost::ApplyOptions options;
  options.modulePath = modulePath(module);
  options.outputPath = dir.path() + "/out.csv";
  // One second at 20 Hz makes 20 samples, so a change at 0.25 s falls on sample 5. The block size
  // of 8 does not divide 20, so the render does not end on a block boundary.
  options.sampleRate = 20;
  options.seconds = 1.0;
  options.blockSize = 8;
  // Runs after the defaults are in place, so a test can override any of them.
  setup(options);
  // A fatal assertion can't be used in a function that returns a value, so a failed run is
  // recorded and reading goes on.
  EXPECT_EQ(std::system(applyCommandLine(options).c_str()), 0) << applyCommandLine(options);
  return readCsv(options.outputPath);
}

// Expects `column` to hold `formula(n)` at every sample n, bit for bit.
void expectSamples(const Columns& columns, const std::string& column,
                   const std::function<float(std::size_t)>& formula) {
  // The fatal assertions leave only this function; the calling test goes on to its next check.
  ASSERT_EQ(columns.count(column), 1u) << column;
  const auto& samples = columns.at(column);
  // Without this an empty column would pass, as the loop below would compare nothing.
  ASSERT_FALSE(samples.empty()) << column;
  for (std::size_t n = 0; n < samples.size(); ++n) {
    // The formula is called a second time for the message when a sample differs, so it must depend
    // on n alone and keep no running state.
    ASSERT_EQ(bitsOf(samples[n]), bitsOf(formula(n)))
        << column << " at sample " << n << ": " << samples[n] << ", expected " << formula(n);
  }
}

// Errors from loading or from a bad choice pass through to the caller, which the test of a type
// index out of range relies on.
std::string infoText(const std::string& module, const semhost::ModuleChoice& choice = {},
                     bool moduleNamed = false) {
  std::ostringstream out;
  semhost::runInfo(*semhost::loadModule(modulePath(module)), semhost::InfoFormat::Text, choice,
                   moduleNamed, {}, nullptr, out);
  return out.str();
}

// Cuts away what comes before the table so that the rest can be compared whole. If "Pins:" is
// absent, find gives npos and substr throws, which fails the test.
std::string pinsSection(const std::string& info) { return info.substr(info.find("Pins:")); }

// Pin counts table entries and Desc counts descriptions, and the two drift apart once a
// description is left out. Spare has no pin number, so description 2 is pin 1; Double carries the
// same 0x400 flag but stays in the table because of 0x8000.
TEST(OtherModules, InfoShowsBothIndicesLeftOutPinsAndRepeatsInColumnsThatNeverMeet) {
  EXPECT_EQ(pinsSection(infoText("LeftOutPins")),
            "Pins: 5 descriptions, 4 table entries (pin count 4)\n"
            "  Pin  Desc  Name    Direction  Type   Default  Choices/Ext  Flags\n"
            "  0    0     In      input      audio  0                     none\n"
            "  -    1     Spare   output     audio                        not-in-table (0x400); "
            "left out of the table\n"
            "  1    2     Double  output     audio                        not-in-table (0x400), "
            "table-anyway (0x8000)\n"
            "  2    3     Half    output     audio                        none\n"
            "  3    4     Offset  parameter  float  0                     none\n");
  semhost::ModuleChoice fivePins;
  // Three descriptions fill five entries: In and Gain take one each, and the last description
  // fills the other three, so pins 2 to 4 all show description 2.
  fivePins.pinCount = 5;
  EXPECT_EQ(
      pinsSection(infoText("RepeatedOutputs", fivePins)),
      "Pins: 3 descriptions, 5 table entries (pin count 5)\n"
      "  Pin  Desc  Name    Direction  Type   Default  Choices/Ext  Flags\n"
      "  0    0     In      input      audio  0                     none\n"
      "  1    1     Gain    parameter  float  1                     none\n"
      "  2    2     Out     output     audio                        repeats-last (0x8)\n"
      "  3    2     Out #1  output     audio                        repeat 1 of \"Out\" (bit 3)\n"
      "  4    2     Out #2  output     audio                        repeat 2 of \"Out\" "
      "(bit 3)\n");
  const std::string allTypes = infoText("AllPinTypes");
  // The default of an enum is shown as its number with the choice's text: 1 is Mid, as Low is 0.
  EXPECT_NE(allTypes.find("  1    1     Choice  input      enum    1 (Mid)  Low,Mid,High  none\n"),
            std::string::npos)
      << allTypes;
  EXPECT_NE(allTypes.find("  5    5     Count   parameter  int32   -3                     none\n"
                          "  6    6     Type 2  parameter  type 2"),
            std::string::npos)
      << allTypes;
  EXPECT_NE(allTypes.find("int32: data type 8, which semhost reads and sets as a signed 32-bit "
                          "integer\nuint8: data type 4, which semhost reads and sets as an "
                          "unsigned byte, 0 to 255\n"),
            std::string::npos)
      << allTypes;
}

TEST(OtherModules, InfoAndListShowEveryModuleType) {
  EXPECT_NE(infoText("TwoTypes")
                .find("Types:      2 in this library; this is type 0 (--module "
                      "INDEX shows another)\n"),
            std::string::npos);
  semhost::ModuleChoice second;
  second.moduleIndex = 1;
  const std::string sign = infoText("TwoTypes", second, true);
  EXPECT_EQ(sign.rfind("Name:       Two Types: Sign\n", 0), 0u) << sign;
  EXPECT_NE(sign.find("Type:       1\n"), std::string::npos) << sign;
  // The library has types 0 and 1, so 2 is the first index out of range.
  second.moduleIndex = 2;
  EXPECT_THROW(infoText("TwoTypes", second, true), semhost::UserError);

  std::ostringstream json;
  semhost::runList(TEST_MODULE_DIR, semhost::ListFormat::Json, json);
  std::map<std::string, std::vector<std::string>> types;
  const auto document = nlohmann::json::parse(json.str());
  for (const auto& file : document["files"]) {
    // Files that this semhost could not load are passed over, so the map holds this build's
    // modules alone.
    if (!file["loaded"].get<bool>()) continue;
    for (const auto& type : file["types"]) {
      types[file["file"].get<std::string>()].push_back(std::to_string(type["index"].get<int>()) +
                                                       " " + type["name"].get<std::string>() + " " +
                                                       std::to_string(type["version"].get<int>()));
    }
  }
  EXPECT_EQ(types["TwoTypes.sem"],
            (std::vector<std::string>{"0 Two Types: Adder 300", "1 Two Types: Sign 300"}));
  EXPECT_EQ(types["RampGenerator.sem"], (std::vector<std::string>{"0 Ramp Generator 400"}));
  // A new test module in the folder changes this count, whether or not a test here renders it.
  EXPECT_EQ(types.size(), 8u) << "each test module of this build, TwoTypesSignFault included";
}

// All three changes fall on 0.5 s, which is sample 10 at 20 Hz, so they must take effect together
// though each has its own --at.
TEST(OtherModules, EverySettablePinTypeReachesTheModule) {
  const Columns c = render("AllPinTypes", [](semhost::ApplyOptions& o) {
    o.audio = {"In=ramp:1"};
    o.settings = {"Choice=High", "Byte=200", "Count=-7", "Gain=0.25", "Label=hello"};
    o.changes = {"0.5", "Count=2147483647", "0.5", "Byte=255", "0.5", "Choice=0"};
  });
  const auto& in = c.at("In");
  expectSamples(c, "Out", [&](std::size_t n) { return in[n] * 0.25f; });
  expectSamples(c, "Values", [](std::size_t n) {
    const bool late = n >= 10;
    // The Values output cycles through the five settings by n % 5: Choice as its index (High is
    // 2), Byte, Count, Gain, and 5 for the label "hello", which has five characters. Sample 7 is
    // thus -7, and sample 12 is 2147483647, which as a float rounds to 2147483648.
    const float values[] = {late ? 0.0f : 2.0f, late ? 255.0f : 200.0f,
                            late ? 2147483647.0f : -7.0f, 0.25f, 5.0f};
    return values[n % 5];
  });
}

TEST(OtherModules, OutputsFromRequest7MatchOutputsWithVariables) {
  const auto setup = [](semhost::ApplyOptions& o) {
    o.audio = {"In=noise:3"};
    o.settings = {"Offset=0.5"};
  };
  const Columns asked = render("LeftOutPins", setup);
  const Columns given = render("LeftOutPinsWithVariables", setup);
  // Compares the column names as well as the samples, so neither module may have an output the
  // other lacks. Floats are compared by value here; the formulas below check the bits of one
  // render.
  EXPECT_EQ(asked, given);
  EXPECT_EQ(asked.count("Spare"), 0u) << "a pin left out of the table is no output";
  const auto& in = asked.at("In");
  expectSamples(asked, "Double", [&](std::size_t n) { return in[n] * 2.0f; });
  // Offset is added to Half alone, so Double also shows that the setting does not leak into the
  // other output.
  expectSamples(asked, "Half", [&](std::size_t n) { return in[n] * 0.5f + 0.5f; });
}

TEST(OtherModules, RepeatedEntriesGetBuffersOfTheirOwn) {
  const Columns c = render("RepeatedOutputs", [](semhost::ApplyOptions& o) {
    // In and Gain take two of the five entries, which leaves three for Out.
    o.module.pinCount = 5;
    o.audio = {"In=ramp:1"};
    o.settings = {"Gain=1.5"};
  });
  const auto& in = c.at("In");
  const char* outputs[] = {"Out", "Out #1", "Out #2"};
  for (int k = 0; k < 3; ++k) {
    // The factors are 1.5, 3 and 4.5, so entries sharing one buffer could not all match. The
    // factor is worked out before it meets the input; grouping the products otherwise could round
    // differently and change the bits.
    expectSamples(c, outputs[k],
                  [&](std::size_t n) { return in[n] * (1.5f * static_cast<float>(k + 1)); });
  }
}

TEST(OtherModules, EachModuleTypeOfALibraryRenders) {
  // No type is chosen here, so the default index, the adder, is rendered.
  const Columns adder = render("TwoTypes", [](semhost::ApplyOptions& o) {
    o.audio = {"A=ramp:1", "B=const:0.375"};
  });
  expectSamples(adder, "Sum", [&](std::size_t n) { return adder.at("A")[n] + 0.375f; });
  const Columns sign = render("TwoTypes", [](semhost::ApplyOptions& o) {
    o.module.moduleIndex = 1;
    o.audio = {"In=ramp:1"};
    o.changes = {"0.25", "Sign=Plus"};
  });
  // The change at 0.25 s lands on sample 5. Until then the default sign negates the input, and
  // from sample 5 on the input comes through as it is.
  expectSamples(sign, "Out",
                [&](std::size_t n) { return n < 5 ? -sign.at("In")[n] : sign.at("In")[n]; });
  // The start-up announcement of Sign is its first change.
  expectSamples(sign, "Flips", [](std::size_t n) { return n < 5 ? 1.0f : 2.0f; });
}

// The ramp climbs by a fifth per sample, such as 3/5 = 0.6 at sample 3, reaches 1 at sample 5 and
// must hold it to the end. With blocks of 4 that is inside the second block, so later blocks show
// whether a finished ramp keeps its value.
TEST(OtherModules, AGeneratorRendersAndSleeps) {
  const Columns c = render("RampGenerator", [](semhost::ApplyOptions& o) {
    o.settings = {"Steps=5", "Level=0.75"};
    o.blockSize = 4;
  });
  expectSamples(c, "Ramp", [](std::size_t n) {
    return static_cast<float>(std::min<std::size_t>(n, 5)) / 5.0f;
  });
  expectSamples(c, "Constant", [](std::size_t) { return 0.75f; });
}

TEST(OtherModules, AFilterCarriesItsStateAcrossBlocksAndChanges) {
  const Columns c = render("OnePoleFilter", [](semhost::ApplyOptions& o) {
    o.audio = {"In=noise:7"};
    o.settings = {"Smoothing=0.25"};
    o.changes = {"0.55", "Smoothing=2"};  // clamped to 1 from sample 11 on
    // Sample 11 is the last of the block that covers 9 to 11, so the change comes in mid-block,
    // and the state has to pass through both the change and the block edges.
    o.blockSize = 3;
  });
  const auto& in = c.at("In");
  // Each output depends on the one before, so the expected samples are worked out in order first
  // and then looked up by index.
  std::vector<float> y(in.size());
  float state = 0.0f;
  for (std::size_t n = 0; n < in.size(); ++n) {
    const float a = n < 11 ? 0.25f : 1.0f;
    // With a at 1 this is still not simplified to in[n]: the subtraction and the addition each
    // round, so the result may differ from the input in its last bits.
    state = state + a * (in[n] - state);
    y[n] = state;
  }
  expectSamples(c, "Out", [&](std::size_t n) { return y[n]; });
}

// bench: a generator runs once without clock patterns, the other modules with all four.
TEST(OtherModules, BenchRunsEveryShape) {
  const struct {
    const char* module;
    std::int32_t moduleIndex;
    std::optional<std::int32_t> pinCount;
    std::vector<std::string> settings;
    // Null stands for a module with no audio input. Otherwise it is the pin bench picks by itself:
    // the only audio input, or the second when there are several, as B in the adder.
    nlohmann::json clockPin;
    std::size_t patterns;
  } cases[] = {
      {"RampGenerator", 0, std::nullopt, {"Steps=3"}, nullptr, 1},
      {"TwoTypes", 1, std::nullopt, {"Sign=Plus"}, "In", 4},
      {"TwoTypes", 0, std::nullopt, {}, "B", 4},
      {"RepeatedOutputs", 0, 6, {}, "In", 4},
      {"LeftOutPins", 0, std::nullopt, {"Offset=1"}, "In", 4},
      {"AllPinTypes", 0, std::nullopt, {"Count=4", "Byte=9"}, "In", 4},
      {"OnePoleFilter", 0, std::nullopt, {}, "In", 4},
  };
  for (const auto& c : cases) {
    semhost::BenchOptions options;
    options.modulePath = modulePath(c.module);
    options.settings.module.moduleIndex = c.moduleIndex;
    options.settings.module.pinCount = c.pinCount;
    options.settings.settings = c.settings;
    options.settings.seconds = 0.002;
    options.settings.blockSize = 64;
    options.json = true;
    std::ostringstream out;
    ASSERT_EQ(semhost::runBench(options, nullptr, out), 0) << c.module;
    const auto document = nlohmann::json::parse(out.str());
    EXPECT_EQ(document["clockPin"], c.clockPin) << c.module;
    ASSERT_EQ(document["patterns"].size(), c.patterns) << c.module;
    for (const auto& pattern : document["patterns"]) {
      EXPECT_GT(pattern["nsPerSample"].get<double>(), 0.0) << c.module;
      // A generator's single run has no clock and so no pattern name; with a clock pin, each run
      // must have one.
      EXPECT_EQ(pattern["pattern"].is_null(), c.clockPin.is_null()) << c.module;
    }
  }
}

}  // namespace

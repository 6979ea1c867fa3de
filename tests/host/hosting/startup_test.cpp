// semhost apply's start and render, on the built Module.sem through its two exports: the pins
// announced as the host announces them, renders with defaults against samples worked out here,
// changes that split a block at their sample, sleep as a host grants it, data-file paths.
#include <gtest/gtest.h>

#include <cmath>

#include "host/hosting/generators.h"
#include "host/hosting/module_host.h"
#include "host/hosting/render.h"
#include "host/hosting/startup.h"
#include "host/loading/module_library.h"
#include "tests/scratch_directory.h"

namespace {

using semhost::ModuleHost;
using semhost::PinValue;
using vornel::PinState;

constexpr std::int32_t kFileName = 2, kClear = 3, kQueueLength = 5, kUseFile = 6;

semhost::ModuleLibrary& builtModule() {
  static std::unique_ptr<semhost::ModuleLibrary> library = [] {
    std::string error;
    auto loaded = semhost::ModuleLibrary::load(VORNEL_MODULE_PATH, error);
    EXPECT_NE(loaded, nullptr) << error;
    return loaded;
  }();
  return *library;
}

class Generated : public semhost::InputSignal {
 public:
  Generated(const std::string& spelling, std::int64_t length, double rate)
      : signal_(*semhost::parseGenerator(spelling, rate), length, rate),
        constant_(spelling.rfind("const:", 0) == 0) {}
  void fill(float* out, std::int64_t start, std::int32_t count) override {
    signal_.fill(out, start, count);
  }
  bool isConstant() const override { return constant_; }

 private:
  semhost::GeneratorSignal signal_;
  bool constant_;
};

PinValue floatValue(std::int32_t pin, float number) {
  PinValue v;
  v.pin = pin;
  v.dataType = static_cast<std::int32_t>(vornel::PinDataType::Float);
  v.number = number;
  return v;
}

PinValue choiceValue(std::int32_t pin, std::int16_t choice) {
  PinValue v;
  v.pin = pin;
  v.dataType = static_cast<std::int32_t>(vornel::PinDataType::Enumeration);
  v.choice = choice;
  return v;
}

// One instance at 16 Hz, started as semhost apply starts it, rendering one second of a ramp
// (i / 16 at sample i) clocked at 4 Hz (edges at samples 0, 4, 8 and 12).
struct StartedRun {
  explicit StartedRun(const std::string& dataDirectory = "", std::int32_t block = 16,
                      std::map<std::int32_t, PinValue> chosen = {})
      : host(builtModule(), semhost::HostOptions{std::nullopt, 0x5747, dataDirectory, block,
                                                 [this](const std::string& path, bool fitted) {
                                                   resolved.emplace_back(path, fitted);
                                                 }}),
        input("ramp:1", kLength, kRate),
        next("clock:4", kLength, kRate) {
    EXPECT_TRUE(host.make());
    host.start(static_cast<float>(kRate), block);
    plan.length = kLength;
    plan.blockSize = block;
    plan.inputs = {{0, &input}, {1, &next}};
    announcements = semhost::announcePins(host, chosen, {});
  }

  // The Output samples of the render.
  std::vector<float> render() {
    std::vector<float> output;
    result = semhost::renderBlocks(
        host, plan,
        [&](std::int64_t, const std::vector<const float*>& pins, std::int32_t count) {
          output.insert(output.end(), pins[2], pins[2] + count);
        },
        [](std::int64_t) {});
    return output;
  }

  static constexpr std::int64_t kLength = 16;
  static constexpr double kRate = 16.0;
  ModuleHost host;
  Generated input, next;
  semhost::RenderPlan plan;
  std::vector<semhost::Announcement> announcements;
  std::vector<std::pair<std::string, bool>> resolved;
  semhost::RenderResult result;
};

std::vector<float> held(std::initializer_list<std::pair<float, int>> runs) {
  std::vector<float> samples;
  for (const auto& [value, count] : runs) samples.insert(samples.end(), count, value);
  return samples;
}

TEST(Startup, EveryInputAndParameterPinIsAnnouncedOnceInPinOrder) {
  ScratchDirectory dir;
  StartedRun run(dir.path());
  std::vector<std::pair<std::int32_t, std::int32_t>> events;
  for (const auto& e : run.host.events()) events.emplace_back(e.index, e.value);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{0, 2}, {1, 2}, {2, 1},
                                                                       {3, 1}, {5, 1}, {6, 1}};
  EXPECT_EQ(events, expected) << "streaming inputs, one-off settings, no event for Output";

  // Constant inputs are one-off changes too.
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  host.start();
  semhost::announcePins(host, {}, {0, 1});
  ASSERT_EQ(host.events().size(), 6u);
  EXPECT_EQ(host.events()[0].value, static_cast<std::int32_t>(PinState::OneOff));
  EXPECT_EQ(host.events()[1].value, static_cast<std::int32_t>(PinState::OneOff));
}

// With the declared defaults the queue has length 2 and starts empty: each edge puts out the
// input of the edge before (0.0 at first).
TEST(Startup, DefaultsRenderAsTheHostsStartGives) {
  ScratchDirectory dir;
  StartedRun run(dir.path());
  EXPECT_EQ(run.render(), held({{0.0f, 8}, {0.25f, 4}, {0.5f, 4}}));
  run.host.close();
  EXPECT_FALSE(dir.read("Vornel2Data.txt")) << "Use File? is No at close: nothing saved";
}

// "Use File?" is announced after "Queue Length": when the length is announced the module's own
// start value (Yes) holds, so the data file loads, as at the host's start.
TEST(Startup, ADataFileLoadsAtTheStartWhateverUseFileIsSetTo) {
  for (std::int16_t useFile : {0, 1}) {
    ScratchDirectory dir;
    dir.write("Vornel2Data.txt", "1, 5.000000, -2.500000\r\n");  // slots 0.5 and -0.25
    StartedRun run(dir.path(), 16, {{kUseFile, choiceValue(kUseFile, useFile)}});
    EXPECT_EQ(run.render(), held({{0.5f, 4}, {0.0f, 4}, {0.25f, 4}, {0.5f, 4}})) << useFile;
    run.host.close();
    EXPECT_EQ(*dir.read("Vornel2Data.txt") == "1, 5.000000, -2.500000\r\n", useFile == 0)
        << "saved at close only with Yes";
  }
}

// A change at sample 8 comes between samples 7 and 8 of the one 16-sample block: the edge at 8
// already sees a queue of length 1 and puts out its own input.
TEST(Startup, ChangesSplitTheBlockAtTheirSample) {
  for (std::int32_t block : {16, 3, 1}) {
    StartedRun run("", block, {{kUseFile, choiceValue(kUseFile, 0)}});
    run.plan.changes = {{8, floatValue(kQueueLength, 1.0f)}};
    EXPECT_EQ(run.render(), held({{0.0f, 8}, {0.5f, 4}, {0.75f, 4}})) << block;
  }
}

// Without streaming inputs the module asks to sleep after a block; it sleeps until the next
// event, here a change at sample 17, and asks again a block after it.
TEST(Startup, AModuleThatAsksToSleepGetsNoProcessCallsUntilTheNextEvent) {
  ModuleHost host(builtModule(), semhost::HostOptions{std::nullopt, 0x5747, "", 4, {}});
  ASSERT_TRUE(host.make());
  host.start(16.0f, 4);
  semhost::announcePins(host, {{kUseFile, choiceValue(kUseFile, 0)}}, {0, 1});
  semhost::RenderPlan plan;
  plan.length = 32;
  plan.blockSize = 4;
  const auto quiet = semhost::renderBlocks(
      host, plan, [](auto, auto, auto) {}, [](auto) {});
  EXPECT_EQ(quiet.blocks, 8);
  EXPECT_EQ(quiet.sleptBlocks, 7);
  EXPECT_TRUE(host.asleep());
  plan.changes = {{17, choiceValue(kClear, 0)}};
  const auto woken = semhost::renderBlocks(
      host, plan, [](auto, auto, auto) {}, [](auto) {});
  EXPECT_EQ(woken.sleptBlocks, 6) << "blocks 4 and 5 ran";
}

TEST(Startup, DataFilePathsResolveInsideTheDirectoryAndAreNeverShortened) {
  ScratchDirectory dir;
  const std::string absolute = dir.path() + "/absolute.txt";
  const std::string tooLong(400, 'n');
  const struct {
    std::string fileName;
    std::string expected;
    bool fitted;
  } cases[] = {
      {"Vornel2Data.txt", dir.path() + "/Vornel2Data.txt", true},
      {absolute, absolute, true},
      {tooLong, dir.path() + "/" + tooLong, false},
  };
  for (const auto& c : cases) {
    PinValue name;
    name.pin = kFileName;
    name.dataType = static_cast<std::int32_t>(vornel::PinDataType::Text);
    name.text = c.fileName;
    StartedRun run(dir.path() + "/", 16, {{kFileName, name}, {kUseFile, choiceValue(kUseFile, 1)}});
    ASSERT_EQ(run.resolved.size(), 1u);
    EXPECT_EQ(run.resolved[0].first, c.expected);
    EXPECT_EQ(run.resolved[0].second, c.fitted);
    run.host.close();
    std::error_code tooLongForTheSystem;
    EXPECT_EQ(std::filesystem::exists(c.expected, tooLongForTheSystem), c.fitted)
        << "saved where resolved, or nowhere";
  }
}

TEST(Startup, AClearAnnouncedBeforeThePathIsResolvedGetsANote) {
  const struct {
    std::map<std::int32_t, PinValue> chosen;
    std::size_t notes;
  } cases[] = {
      {{{kClear, choiceValue(kClear, 1)}}, 1},
      {{{kClear, choiceValue(kClear, 0)}}, 0},
      {{{kUseFile, choiceValue(kUseFile, 1)}, {kQueueLength, floatValue(kQueueLength, 3)}}, 0},
  };
  for (const auto& c : cases) {
    StartedRun run("", 16, c.chosen);
    const auto notes = semhost::startupNotes(run.host, run.announcements, c.chosen);
    ASSERT_EQ(notes.size(), c.notes);
    if (c.notes == 1) {
      EXPECT_NE(notes[0].find("during \"Queue Length\""), std::string::npos) << notes[0];
      EXPECT_NE(notes[0].find("--at 0 \"Clear=Yes\""), std::string::npos) << notes[0];
    }
  }
}

TEST(ModuleHost, RefusesCallsAfterClose) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  host.start();
  EXPECT_EQ(host.close(), 1);
  EXPECT_FALSE(host.alive());
  EXPECT_THROW(host.process(0, 1), std::logic_error);
  EXPECT_THROW(host.command(vornel::HostCommand::Open), std::logic_error);
  EXPECT_THROW(host.sendPinState(0, PinState::OneOff), std::logic_error);
  EXPECT_THROW(host.close(), std::logic_error);
}

}  // namespace

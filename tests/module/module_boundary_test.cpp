// The host boundary of Module.sem: exported functions, the HostRecord and the dispatcher, seen
// through the library's exports only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "abi/host_command.h"
#include "queue_module/queue_pins.h"
#include "tests/module/module_fixture.h"
#include "tests/scratch_directory.h"

namespace {

using semhost::ModuleHost;
using vornel::HostCommand;
using vornel::HostRequest;
using vornel::ModuleProperties;
using vornel::PinDescription;
namespace queue_pin = vornel::queue_pin;

// The fill is a non-zero byte, so a field the module sets to zero or null still differs from one
// it never wrote.
constexpr unsigned char kSentinel = 0xA5;

// The fill goes over the raw bytes, so Record has to be a plain, trivially copyable struct.
// Pointers in the result hold no usable address; compare them, but don't follow them until the
// module has set them.
template <typename Record>
Record sentinelFilled() {
  Record record;
  std::memset(&record, kSentinel, sizeof record);
  return record;
}

// Compares byte by byte rather than by field, so a stray write between fields counts as a change
// too.
template <typename Record>
bool untouched(const Record& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i) {
    if (bytes[i] != kSentinel) return false;
  }
  return true;
}

// The about text as the golden file that semhost's info tests also check holds it.
std::string expectedAbout() {
  // Binary mode keeps the line ends as stored; text mode on Windows would turn CR LF into LF and
  // the comparison with the module's text would no longer be exact.
  std::ifstream in(VORNEL_GOLDEN_DIR "/about_text.txt", std::ios::binary);
  // An ASSERT can't be used in a function that returns a value, so after a failed open the test
  // goes on with an empty string.
  EXPECT_TRUE(in) << "cannot read " VORNEL_GOLDEN_DIR "/about_text.txt";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Properties, IndexZeroGivesNameIdentifierAboutAndVersion) {
  auto properties = sentinelFilled<ModuleProperties>();
  ASSERT_EQ(builtModule().getModuleProperties(0, &properties), 1);
  EXPECT_STREQ(properties.name, "RB_Vornel2");
  EXPECT_STREQ(properties.identifier, "RB_Vornel2 2.3+");
  EXPECT_EQ(std::string(properties.aboutText), expectedAbout());
  EXPECT_EQ(properties.version, 2230);
  ModuleProperties untouchedFields = sentinelFilled<ModuleProperties>();
  // One comparison spans both host fields, which holds only while they lie side by side and take
  // one pointer's size each.
  EXPECT_EQ(
      std::memcmp(&properties.hostField1, &untouchedFields.hostField1, 2 * sizeof(const void*)), 0)
      << "the two host fields stay as the host set them";
}

TEST(Properties, OtherIndicesWriteOnlyTheVersion) {
  for (std::int32_t index : {1, -1, 7, INT32_MAX}) {
    auto properties = sentinelFilled<ModuleProperties>();
    EXPECT_EQ(builtModule().getModuleProperties(index, &properties), 0);
    EXPECT_EQ(properties.version, 2230);
    // Puts the fill back over the one field that was written, so that the whole-record check below
    // covers everything else.
    properties.version = sentinelFilled<ModuleProperties>().version;
    EXPECT_TRUE(untouched(properties)) << "index " << index;
  }
}

TEST(MakeModule, RefusesOtherIndicesAndKinds) {
  // The first pair has the accepted index with a wrong kind, the next two a wrong index with the
  // accepted kind. Each pair gets its own host, so one refusal can't influence the next.
  for (auto [index, kind] : {std::pair{0, 2}, {1, 1}, {-1, 1}, {0, 0}, {0, -1}}) {
    ModuleHost host(builtModule());
    EXPECT_FALSE(host.make(index, kind)) << index << "," << kind;
  }
}

TEST(HostRecord, FreshRecordHasItsFieldsAndAnEmptyProcessEntry) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make(0, 1, 0x1234567));
  const vornel::HostRecord& r = *host.record();
  EXPECT_EQ(r.magic, 0x5345504C);
  // Pins the byte order in memory: the low byte 0x4C, 'L', comes first, then 0x50, 0x45 and 0x53.
  EXPECT_EQ(std::memcmp(&r.magic, "LPES", 4), 0);
  EXPECT_EQ(r.version, 1);
  EXPECT_EQ(r.hostValue, 0x1234567);
  EXPECT_NE(r.instance, nullptr);
  EXPECT_EQ(r.reserved0, 0);
  for (std::int32_t word : r.reserved) EXPECT_EQ(word, 0);
  ASSERT_NE(r.dispatch, nullptr);
  ASSERT_NE(r.event, nullptr);
  ASSERT_NE(r.process, nullptr);
  // The steps are taken singly because start() would also open the module, and this test needs the
  // state before that.
  host.describePins();
  host.connect();
  float* output = host.buffer(4);
  output[0] = -7.0f;
  // Index 1 is "Next" and index 4 is "Output". The raised "Next" gives a running queue a reason to
  // act, so an unchanged -7 shows that nothing ran.
  host.buffer(1)[0] = 1.0f;
  host.process(0, 1);
  EXPECT_EQ(output[0], -7.0f) << "before open the process entry does nothing";
  EXPECT_TRUE(host.requests().empty());
}

// A null means different things in the two text fields: in defaultText the module must write a
// null pointer, while in extraText it must leave the field alone.
struct ExpectedPin {
  const char* name;
  std::int32_t direction, dataType;
  const char* defaultText;
  const char* extraText;  // nullptr: not set
  std::int32_t flags;     // -1: not set
};

TEST(Pins, SevenDescriptionsLeaveUnsetFieldsAsTheCallerPutThem) {
  const ExpectedPin expected[] = {
      {"Input", 0, 5, "0", nullptr, vornel::kPinFlagAudioInputPin},
      {"Next", 0, 5, "0", nullptr, vornel::kPinFlagAudioInputPin},
      {"File Name", 0, 1, "Vornel2Data.txt", "txt", vornel::kPinFlagFileNamePin},
      {"Clear", 0, 0, "0", "No,Yes", -1},
      {"Output", 1, 5, nullptr, nullptr, -1},
      {"Queue Length", 3, 6, "2", nullptr, -1},
      {"Use File?", 3, 0, "0", "No,Yes", -1},
  };
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  const PinDescription fill = sentinelFilled<PinDescription>();
  for (std::int32_t i = 0; i < 7; ++i) {
    const ExpectedPin& e = expected[i];
    // Each pin starts from a fresh copy of the fill, so a value left by the previous pin can't
    // pass for one written now.
    PinDescription d = fill;
    ASSERT_EQ(host.command(HostCommand::GetPinProperties, i, 0, &d), 1) << i;
    EXPECT_NE(d.variable, fill.variable) << e.name;
    EXPECT_STREQ(d.name, e.name);
    EXPECT_EQ(d.direction, e.direction) << e.name;
    EXPECT_EQ(d.dataType, e.dataType) << e.name;
    if (e.defaultText == nullptr) {
      EXPECT_EQ(d.defaultText, nullptr) << e.name;
    } else {
      EXPECT_STREQ(d.defaultText, e.defaultText) << e.name;
    }
    if (e.extraText == nullptr) {
      // Only the pointers are compared here, as the fill is no readable string.
      EXPECT_EQ(d.extraText, fill.extraText) << e.name;
    } else {
      EXPECT_STREQ(d.extraText, e.extraText) << e.name;
    }
    EXPECT_EQ(d.flags, e.flags == -1 ? fill.flags : e.flags) << e.name;
    EXPECT_EQ(d.reserved, fill.reserved) << e.name;
  }
}

TEST(Pins, RefusedIndicesLeaveTheRecordUntouched) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  // 7 is the first index past the seven pins; the extremes catch a range check that overflows or
  // ignores the sign.
  for (std::int32_t index : {7, 8, -1, INT32_MIN, INT32_MAX}) {
    PinDescription d = sentinelFilled<PinDescription>();
    EXPECT_EQ(host.command(HostCommand::GetPinProperties, index, 0, &d), 0) << index;
    EXPECT_TRUE(untouched(d)) << index;
  }
  EXPECT_EQ(host.command(HostCommand::GetPinProperties, 0, 0, nullptr), 0);
}

TEST(Dispatcher, OpenInstallsTheProcessRoutineWithOneNotice) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  // Taken before start(), because opening replaces this entry in the same record.
  const auto empty = host.record()->process;
  host.start();
  EXPECT_NE(host.record()->process, empty);
  EXPECT_EQ(host.countRequests(HostRequest::ProcessChanged), 1u);
}

TEST(Dispatcher, CommandThirteenSharesOneRecordNamingTheCaller) {
  ModuleHost first(builtModule()), second(builtModule());
  ASSERT_TRUE(first.make());
  ASSERT_TRUE(second.make());
  first.start();
  second.start();
  // Local view of the record that the command's integer result points to; order and types of its
  // members must match the module's layout.
  struct Answer {
    std::int32_t first, second;
    vornel::ProcessDescriptor* descriptor;
    std::int32_t last;
  };
  auto* a = reinterpret_cast<Answer*>(first.command(HostCommand::GetProcessDescriptor));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->first, 1);
  EXPECT_EQ(a->second, 16);
  EXPECT_EQ(a->last, 0);
  EXPECT_EQ(a->descriptor->routine, first.record()->process);
  for (std::int32_t word : a->descriptor->words) EXPECT_EQ(word, 0);
  // Saved before the second call: both calls return the same record, so a->descriptor then names
  // the second instance's descriptor.
  vornel::ProcessDescriptor* firstDescriptor = a->descriptor;
  auto* b = reinterpret_cast<Answer*>(second.command(HostCommand::GetProcessDescriptor));
  EXPECT_EQ(b, a);
  EXPECT_NE(b->descriptor, firstDescriptor);
  EXPECT_EQ(b->descriptor->routine, second.record()->process);
}

TEST(Dispatcher, UnknownCommandsAnswerZero) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  host.start();
  for (std::int32_t command : {-1, 4, 5, 7, 9, 10, 11, 14, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(host.command(static_cast<HostCommand>(command), 1, 2, nullptr, 3.0f), 0) << command;
  }
  for (std::int32_t index : {0, -5, 3}) {
    EXPECT_EQ(host.command(HostCommand::Command8, index), 0);
  }
  // These named commands answer zero as well, so a zero alone doesn't tell a host that a command
  // is unknown.
  EXPECT_EQ(host.command(HostCommand::Command12, 1, 2), 0);
  EXPECT_EQ(host.command(HostCommand::SetSampleRate, 0, 0, nullptr, 48000.0f), 0);
  EXPECT_EQ(host.command(HostCommand::SetBlockSize, 0, 64), 0);
}

TEST(Dispatcher, CloseAnswersOneAndEndsTheInstance) {
  ModuleHost host(builtModule());
  ASSERT_TRUE(host.make());
  host.start();
  EXPECT_EQ(host.close(), 1);
  EXPECT_FALSE(host.alive());
}

TEST(Dispatcher, ManyInstancesComeAndGo) {
  // Each round closes explicitly and then destroys the host, so destruction after a close is
  // exercised as well.
  for (int i = 0; i < 200; ++i) {
    ModuleHost host(builtModule());
    ASSERT_TRUE(host.make());
    host.start();
    host.close();
  }
}

// `count` samples in which each value holds from its first sample to the next value's.
std::vector<float> heldFrom(std::int32_t count,
                            const std::vector<std::pair<std::int32_t, float>>& steps) {
  // Samples start at 0.0, and those before the first step stay so. Steps must be in ascending
  // order and lie within count, since the ranges below are not checked.
  std::vector<float> samples(count);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const std::int32_t end = k + 1 < steps.size() ? steps[k + 1].first : count;
    std::fill(samples.begin() + steps[k].first, samples.begin() + end, steps[k].second);
  }
  return samples;
}

// A feedback patch in which the host answers one buffer for "Output" and "Input": each rising
// edge pushes the sample the buffer holds before "Output" overwrites it, so what "Output" carried
// in one block comes back into the queue in the next. Blocks long enough for the engine's vector
// paths, with no edge on the first sample of a vector.
TEST(Process, OutputSharingTheBufferOfInputPushesWhatTheBufferHeld) {
  constexpr std::int32_t kCount = 64;
  ScratchDirectory dir;
  ModuleHost host(builtModule(), semhost::HostOptions{std::nullopt, 0x5747, dir.path(), 8192, {}});
  ASSERT_TRUE(host.make());
  host.shareBuffer(queue_pin::kOutput, queue_pin::kInput);
  host.start();
  host.setChoice(queue_pin::kUseFile, 0);
  host.setFloat(queue_pin::kQueueLength, 3.0f);
  float* shared = host.buffer(queue_pin::kInput);
  ASSERT_EQ(host.buffer(queue_pin::kOutput), shared);
  float* next = host.buffer(queue_pin::kNext);
  std::fill(next, next + kCount, 0.0f);
  std::fill(shared, shared + kCount, -9.0f);  // never read: no edge there
  // Modulo 8 these positions give 3, 5, 7, 1, 3 and 5, so none starts a group of four or eight
  // samples. "Next" is zero around each, which makes every one a separate rising edge.
  const std::int32_t edges[] = {3, 13, 23, 33, 43, 53};
  for (std::int32_t k = 0; k < 6; ++k) {
    next[edges[k]] = 1.0f;
    shared[edges[k]] = static_cast<float>(k + 1);
  }

  // With length 3 a value comes out two pushes later: 1 is pushed at sample 3 and appears at 23,
  // and 4, pushed at 33, appears at 53. The values 5 and 6 are still queued when the block ends.
  host.process(0, kCount);
  EXPECT_EQ(std::vector<float>(shared, shared + kCount),
            heldFrom(kCount, {{0, 0}, {23, 1}, {33, 2}, {43, 3}, {53, 4}}));
  // "Next" still holds the same edges, but the shared buffer now holds the first block's output,
  // so 0, 0, 1, 2, 3, 4 are pushed. Out come 5, 6, 0, 0, 1, 2; the two zeros at 23 and 33 form a
  // single step in the expected list.
  host.process(0, kCount);
  EXPECT_EQ(std::vector<float>(shared, shared + kCount),
            heldFrom(kCount, {{0, 4}, {3, 5}, {13, 6}, {23, 0}, {43, 1}, {53, 2}}));
}

}  // namespace

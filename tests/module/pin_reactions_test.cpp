// How the queue module reacts to pin changes, through the exported functions: lengths, Clear,
// the file name, the output status and the choice of the process routine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/module/patch_fixture.h"

namespace {

using vornel::HostRequest;
using vornel::PinState;

struct LengthCase {
  float queueLength;
  std::int32_t expected;
};

TEST(QueueLength, TruncatesTowardZeroAndKeepsAtLeastOne) {
  const LengthCase cases[] = {
      {2.0f, 2},
      {3.9f, 3},
      {4.0f, 4},
      {1.0f, 1},
      {0.999f, 1},
      {0.5f, 1},
      {0.0f, 1},
      {-0.0f, 1},
      {-2.0f, 1},
      {std::numeric_limits<float>::quiet_NaN(), 1},
      {-std::numeric_limits<float>::infinity(), 1},
      {std::numeric_limits<float>::infinity(), 1},
      {1e10f, 1},
      {2147483648.0f, 1},
      {-1e10f, 1},
      {17.5f, 17},
  };
  for (const auto& c : cases) {
    for (std::int16_t useFile : {0, 1}) {
      ScratchDirectory dir;
      Patch patch(dir.path());
      patch.host.setChoice(queue_pin::kUseFile, useFile);
      patch.host.setFloat(queue_pin::kQueueLength, c.queueLength);
      EXPECT_EQ(patch.measureLength(), c.expected)
          << "Queue Length " << c.queueLength << ", Use File? " << useFile;
    }
  }
}

TEST(QueueLength, OutputDelaysEachValueByLengthMinusOnePushes) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.push({1, 2, 3, 4, 5}), (std::vector<float>{0, 0, 1, 2, 3}));
  EXPECT_EQ(patch.output(), 3.0f) << "Output holds the front value between edges";
}

TEST(QueueLength, AnImpossibleLengthLeavesTheQueueAsItWas) {
  if (sizeof(void*) != 4) GTEST_SKIP() << "a 64-bit process may get 8 GiB of address space";
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setChoice(queue_pin::kUseFile, 0);
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  patch.push({1, 2});
  const float before = patch.output();
  // 2^31 - 128 slots: 8 GiB, more than any 32-bit host can give; the module must refuse it
  // quietly.
  patch.host.setFloat(queue_pin::kQueueLength, 2147483520.0f);
  EXPECT_EQ(patch.output(), before);
  EXPECT_EQ(patch.push({3, 4, 5}), (std::vector<float>{1, 2, 3}))
      << "same length, same slots, same positions";
}

TEST(Routine, AChangeWithoutStreamingInputsReportsOneOffAndSleepsAfterABlock) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.clearRequests();
  patch.host.setFloat(queue_pin::kQueueLength, 2.0f);
  const auto& r = patch.host.requests();
  ASSERT_GE(r.size(), 3u);
  // The tag first, then the status of "Output" carrying it, then the routine change.
  const auto status = std::find_if(r.begin(), r.end(), [](const semhost::RequestRecord& q) {
    return q.request == static_cast<std::int32_t>(HostRequest::SetPinStatus);
  });
  ASSERT_NE(status, r.end());
  ASSERT_NE(status, r.begin());
  EXPECT_EQ((status - 1)->request, static_cast<std::int32_t>(HostRequest::GetStatusTag));
  EXPECT_EQ(status->index, queue_pin::kOutput);
  EXPECT_EQ(status->value, 1);
  EXPECT_EQ(status->pointer, 0x5747);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ProcessChanged), 1u);

  patch.host.clearRequests();
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ProcessChanged), 0u)
      << "the sleeping routine is already installed";

  // Block size 1024: the countdown runs out with the block that completes 1024 samples, and the
  // request is repeated after every later block.
  patch.host.clearRequests();
  patch.host.process(0, 1000);
  EXPECT_EQ(patch.host.countRequests(HostRequest::Suspend), 0u);
  patch.host.process(0, 24);
  EXPECT_EQ(patch.host.countRequests(HostRequest::Suspend), 1u);
  patch.host.process(0, 16);
  EXPECT_EQ(patch.host.countRequests(HostRequest::Suspend), 2u);

  // Any change starts the countdown again.
  patch.host.setChoice(queue_pin::kClear, 0);
  patch.host.clearRequests();
  patch.host.process(0, 1023);
  EXPECT_EQ(patch.host.countRequests(HostRequest::Suspend), 0u);
}

// Each of the four input pins ("Input", "Next", "File Name", "Clear") counts as a streaming
// input once the host reports it streaming.
TEST(Routine, AStreamingInputRunsThePlainRoutineAndReportsStreaming) {
  for (const std::int32_t pin :
       {queue_pin::kInput, queue_pin::kNext, queue_pin::kFileName, queue_pin::kClear}) {
    ScratchDirectory dir;
    Patch patch(dir.path());
    patch.host.setFloat(queue_pin::kQueueLength, 2.0f);  // installs the sleeping routine
    patch.host.clearRequests();
    patch.host.sendPinState(pin, PinState::Streaming);
    ASSERT_EQ(patch.host.countRequests(HostRequest::SetPinStatus), 1u) << pin;
    const auto& status = *std::find_if(
        patch.host.requests().begin(), patch.host.requests().end(), [](const auto& q) {
          return q.request == static_cast<std::int32_t>(HostRequest::SetPinStatus);
        });
    EXPECT_EQ(status.value, 2) << pin;
    EXPECT_EQ(patch.host.countRequests(HostRequest::ProcessChanged), 1u) << pin;
    patch.host.clearRequests();
    for (int i = 0; i < 4; ++i) patch.host.process(0, 1024);
    EXPECT_EQ(patch.host.countRequests(HostRequest::Suspend), 0u) << pin;

    // The streaming state persists: a later one-off change still reports streaming.
    patch.host.clearRequests();
    patch.host.setFloat(queue_pin::kQueueLength, 2.0f);
    EXPECT_EQ(patch.host.requests().back().request,
              static_cast<std::int32_t>(HostRequest::SetPinStatus))
        << pin;
    EXPECT_EQ(patch.host.requests().back().value, 2) << pin;
  }
}

TEST(Routine, WithoutAnOutputEntryNoStatusIsSentButTheRoutineIsChosen) {
  ScratchDirectory dir;
  Patch patch(dir.path(), 3);  // the host reports only three pins: no "Output" entry
  patch.host.clearRequests();
  patch.host.setChoice(queue_pin::kUseFile, 0);  // index 6: outside the table, ignored
  EXPECT_TRUE(patch.host.requests().empty());
  patch.host.setText(queue_pin::kFileName, "other.txt");
  EXPECT_EQ(patch.host.countRequests(HostRequest::SetPinStatus), 0u);
  EXPECT_EQ(patch.host.countRequests(HostRequest::GetStatusTag), 0u);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ProcessChanged), 1u);
}

TEST(Events, OutOfRangeAndEarlyEventsAreIgnored) {
  ScratchDirectory dir;
  semhost::ModuleHost host(builtModule(),
                           semhost::HostOptions{std::nullopt, 1, dir.path(), 8192, {}});
  ASSERT_TRUE(host.make());
  host.describePins();
  host.connect();
  host.sendPinState(queue_pin::kQueueLength, PinState::OneOff);  // before open: no table yet
  host.sendPinState(0, PinState::Streaming);
  EXPECT_TRUE(host.requests().empty());
  host.command(vornel::HostCommand::Open);
  host.clearRequests();
  for (std::int32_t index : {-1, 7, 1000000, INT32_MIN, INT32_MAX}) {
    for (std::int32_t state : {0, 1, 2, -5}) {
      vornel::HostEvent event{};
      event.value = state;
      event.index = index;
      host.sendEvent(event);
    }
  }
  vornel::HostEvent ignoredType{};
  ignoredType.type = 7;
  ignoredType.index = queue_pin::kQueueLength;
  host.sendEvent(ignoredType);
  EXPECT_TRUE(host.requests().empty());
}

TEST(Clear, WithUseFileAtNoTouchesNeitherSlotsNorFile) {
  ScratchDirectory dir;
  dir.write("Vornel2Data.txt", "0, 5.000000\r\n");
  Patch patch(dir.path());
  patch.host.setChoice(queue_pin::kUseFile, 0);
  patch.host.setFloat(queue_pin::kQueueLength, 1.0f);
  patch.push({4});
  patch.host.setChoice(queue_pin::kClear, 1);
  EXPECT_EQ(patch.output(), 4.0f);
  EXPECT_TRUE(dir.read("Vornel2Data.txt").has_value());
  patch.host.setChoice(queue_pin::kClear, 0);
  EXPECT_EQ(patch.output(), 4.0f);
}

// Clear over "Use File?" x the Clear value. Each row starts from the same queue: length 3 loaded
// from a file holding 1, 2, 3 at write position 0, then one push of 4 (slots 4, 2, 3, write
// position 1, Output 2). After the Clear change the module closes, and the file tells what the
// slots and positions became: only a Clear at Yes with "Use File?" at Yes may zero every slot
// (the last included), put the write position at the last slot, zero Output and delete the file.
struct ClearCase {
  std::int16_t useFile;
  std::int16_t clear;
  float outputAfter;
  std::optional<std::string> fileAfterClear;  // nullopt: deleted
  std::string fileAfterClose;
};

TEST(Clear, ActsOnlyAtYesWithUseFileAtYesAndResetsEverySlotAndPosition) {
  const std::string loaded = "0, 10.000000, 20.000000, 30.000000\r\n";
  const ClearCase cases[] = {
      {1, 1, 0.0f, std::nullopt, "2, 0.000000, 0.000000, 0.000000\r\n"},
      {1, 0, 2.0f, loaded, "1, 40.000000, 20.000000, 30.000000\r\n"},
      {0, 1, 2.0f, loaded, loaded},
      {0, 0, 2.0f, loaded, loaded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Use File? " << c.useFile << ", Clear " << c.clear);
    ScratchDirectory dir;
    dir.write("Vornel2Data.txt", loaded);
    {
      Patch patch(dir.path());
      patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
      ASSERT_EQ(patch.push({4}), std::vector<float>{2});
      patch.host.setChoice(queue_pin::kUseFile, c.useFile);
      patch.host.setChoice(queue_pin::kClear, c.clear);
      EXPECT_EQ(patch.output(), c.outputAfter);
      EXPECT_EQ(dir.read("Vornel2Data.txt"), c.fileAfterClear);
      EXPECT_EQ(patch.host.close(), 1);
    }
    EXPECT_EQ(dir.read("Vornel2Data.txt"), c.fileAfterClose);
  }
}

}  // namespace

// The dispatcher's routing of commands to ModuleBase operations, and setProcessFunction's rule
// for telling the host, seen from a module that records what reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "abi/host_command.h"
#include "module_base/module_base.h"

namespace vornel {
namespace {

// Drives a module through the function pointers in its host record, the way a host does, and
// checks what comes out on each side. send() enters at the record's dispatch, the overrides in
// RecordingModule append each call as text in order, and countingCallback receives what the module
// asks of the host. The request count is a global shared by the tests here, so a test that reads
// it sets it to zero first.
int processChangedRequests = 0;

std::intptr_t SEM_CALL countingCallback(HostRecord*, std::int32_t request, std::int32_t,
                                        std::int32_t, void*, float) {
  if (request == static_cast<std::int32_t>(HostRequest::ProcessChanged)) ++processChangedRequests;
  return 0;
}

class RecordingModule : public ModuleBase {
 public:
  RecordingModule() : ModuleBase(&countingCallback, 0) {}
  void onCommand8() noexcept override { calls.push_back("8"); }
  void onCommand8Index(std::int32_t index) noexcept override {
    calls.push_back("8:" + std::to_string(index));
  }
  void onCommand12(std::int32_t value, std::int32_t index, void*) noexcept override {
    calls.push_back("12:" + std::to_string(value) + "," + std::to_string(index));
  }
  std::vector<std::string> calls;
};

std::intptr_t send(ModuleBase& m, HostCommand command, std::int32_t index = 0,
                   std::int32_t value = 0, float opt = 0.0f) {
  HostRecord* r = m.hostRecord();
  return r->dispatch(r, static_cast<std::int32_t>(command), index, value, nullptr, opt);
}

TEST(Dispatcher, CommandEightPassesOnlyPositiveIndices) {
  RecordingModule m;
  // Each index gives one "8"; only 3 adds "8:3" after it, so four sends record five calls.
  for (std::int32_t index : {0, -1, INT32_MIN, 3}) send(m, HostCommand::Command8, index);
  EXPECT_EQ(m.calls, (std::vector<std::string>{"8", "8", "8", "8", "8:3"}));
  // send() takes the index before the value and the hook takes them the other way round; 5 and 9
  // differ so that a swap shows.
  send(m, HostCommand::Command12, 5, 9);
  EXPECT_EQ(m.calls.back(), "12:9,5") << "value first, then index";
}

TEST(Dispatcher, SampleRateAndBlockSizeAreStored) {
  RecordingModule m;
  EXPECT_EQ(m.getSampleRate(), 44100.0f);
  EXPECT_EQ(m.getBlockSize(), 1024);
  // The rate travels in the float argument and the block size in the value. The half in 96000.5
  // would be lost if the rate passed through an integer.
  EXPECT_EQ(send(m, HostCommand::SetSampleRate, 0, 0, 96000.5f), 0);
  EXPECT_EQ(send(m, HostCommand::SetBlockSize, 0, 77), 0);
  EXPECT_EQ(m.getSampleRate(), 96000.5f);
  EXPECT_EQ(m.getBlockSize(), 77);
}

void SEM_CALL otherRoutine(void*, std::int32_t, std::int32_t) {}

TEST(SetProcessFunction, TellsTheHostOnlyWhenTheDescriptorChanges) {
  RecordingModule m;
  processChangedRequests = 0;
  // A new module already holds emptyProcess with zero words, so this sets an equal descriptor.
  m.setProcessFunction({&ModuleBase::emptyProcess, {0, 0, 0}});
  EXPECT_EQ(processChangedRequests, 0) << "the current routine with zero words";
  m.setProcessFunction({&otherRoutine, {0, 0, 0}});
  EXPECT_EQ(processChangedRequests, 1);
  EXPECT_EQ(m.hostRecord()->process, &otherRoutine);
  m.setProcessFunction({&otherRoutine, {0, 1, 0}});
  EXPECT_EQ(processChangedRequests, 2) << "same routine, other words";
  EXPECT_EQ(m.processDescriptor().words[1], 1);
  m.setProcessFunction({nullptr, {0, 0, 0}});
  EXPECT_EQ(processChangedRequests, 3);
  m.setProcessFunction({nullptr, {4, 5, 6}});
  EXPECT_EQ(processChangedRequests, 3) << "a null routine ignores the words";
}

}  // namespace
}  // namespace vornel

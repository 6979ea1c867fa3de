// The pin table a ModuleBase builds at open and the events it delivers, seen from a probe module
// whose descriptions each test chooses. Our queue module's own descriptions use none of the flag
// bits the table reads, so these cases are only visible from inside.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "module_base/module_base.h"

namespace vornel {
namespace {

// Opens a probe module against a fake host, then compares the resulting table entry by entry, and
// sends events to see which ones reach the module's hooks. On open, the table code asks the host
// for a pin count through probeCallback and the module for its descriptions through
// getPinProperties; both sides log what they were asked. The callback finds its host through the
// global activeHost, so each test points that at a living ProbeHost before it opens a module.
// Events are then passed in by hand, and the hooks record their arguments.
constexpr std::int32_t kAudio = 5;
constexpr std::int32_t kFloat = 6;
constexpr std::int32_t kEnum = 0;
constexpr std::int32_t kByte = 4;
constexpr std::int32_t kText = 1;

// Answers the probe's requests: a pin count, and a distinct fake buffer address per pin.
struct ProbeHost {
  explicit ProbeHost(std::intptr_t count) : pinCount(count) {}
  std::intptr_t pinCount;
  std::vector<std::pair<std::int32_t, std::int32_t>> requests;  // (request, index)
  // Starts well above zero, so that even index 0 cannot be mistaken for a null buffer; index 3
  // gives 0x10030. The tests only compare these addresses.
  static std::intptr_t bufferAddressFor(std::int32_t index) { return 0x10000 + 16 * index; }
};
ProbeHost* activeHost = nullptr;

// Logs each request before answering it, so the log keeps the order of the calls. Requests other
// than the two below get 0.
std::intptr_t SEM_CALL probeCallback(HostRecord*, std::int32_t request, std::int32_t index,
                                     std::int32_t, void*, float) {
  activeHost->requests.emplace_back(request, index);
  if (request == static_cast<std::int32_t>(HostRequest::GetPinCount)) return activeHost->pinCount;
  if (request == static_cast<std::int32_t>(HostRequest::GetPinBuffer)) {
    return ProbeHost::bufferAddressFor(index);
  }
  return 0;
}

// One description a test hands to the module. With ownVariable false the module reports a null
// variable, which makes the table fall back on the entry's own storage for the types that have
// one.
struct Described {
  std::int32_t dataType;
  std::int32_t flags = 0;
  bool ownVariable = true;
};

// A module whose descriptions are the test's, and which records what the table code does.
class ProbeModule : public ModuleBase {
 public:
  explicit ProbeModule(std::vector<Described> described)
      : ModuleBase(&probeCallback, 0),
        described_(std::move(described)),
        variables_(described_.size()) {}

  bool getPinProperties(std::int32_t index, PinDescription* d) noexcept override {
    // Refused indices are logged too, -1 included; the lastQuery checks depend on that.
    queried.push_back(index);
    if (index < 0 || static_cast<std::size_t>(index) >= described_.size()) return false;
    const Described& pin = described_[index];
    // The address points into variables_, which is never resized after construction, so it stays
    // valid for the module's life and tells the test which description an entry came from.
    d->variable = pin.ownVariable ? &variables_[index] : nullptr;
    d->dataType = pin.dataType;
    d->flags = pin.flags;
    return true;
  }
  void onPinStateChange(Pin& pin) noexcept override {
    // Copies the state as it is during the call, since the table may change it once the hook
    // returns.
    hookCalls.emplace_back(pin.index, pin.state);
  }
  void onValueEvent(std::int32_t stamp, std::int32_t value,
                    std::int16_t shortValue) noexcept override {
    valueEvents.push_back({stamp, value, shortValue});
  }

  void* variableOf(std::size_t described) { return &variables_[described]; }

  std::vector<std::int32_t> queried;
  std::vector<std::pair<std::int32_t, std::int32_t>> hookCalls;  // (index, state in the hook)
  std::vector<std::vector<std::int32_t>> valueEvents;

 private:
  // Must stay declared before variables_: members are initialized in declaration order, and
  // variables_ takes its size from this vector after the argument has been moved into it.
  std::vector<Described> described_;
  std::vector<std::uint32_t> variables_;
};

// What a test expects of one table entry.
struct Entry {
  std::int32_t dataType;
  std::int32_t describedAs;  // index of the description whose variable it uses; -1: own storage
};

struct TableCase {
  const char* why;
  std::vector<Described> described;
  std::intptr_t pinCount;
  std::vector<Entry> expected;  // one per table entry; dataType -1 marks an empty entry
  // The index of the final getPinProperties call. If the table fills first, it is the last
  // description used; after a refusal at n, the table code asks again for n - 1.
  std::int32_t lastQuery;
};

const std::vector<Described> kSevenPlain = {{kAudio}, {kAudio}, {kText}, {kEnum},
                                            {kAudio}, {kFloat}, {kEnum}};

// The combined flags are 0x8400 for bits 10 and 15, 0x408 for bits 3 and 10, and 0x8408 for all
// three. In the bit 10 case, description 1 is skipped, description 2 lands in entry 1, index 3 is
// refused and index 2 is asked for again, leaving entry 2 empty. A repeated entry copies the type
// but gets its own storage, even when the description has a variable.
const std::vector<TableCase> kTableCases = {
    {"seven plain pins",
     kSevenPlain,
     7,
     {{kAudio, 0}, {kAudio, 1}, {kText, 2}, {kEnum, 3}, {kAudio, 4}, {kFloat, 5}, {kEnum, 6}},
     6},
    {"fewer pins reported than described",
     kSevenPlain,
     3,
     {{kAudio, 0}, {kAudio, 1}, {kText, 2}},
     2},
    {"bit 10 leaves a description out; the rest move up",
     {{kAudio}, {kFloat, kPinFlagNotInTable}, {kEnum}},
     3,
     {{kAudio, 0}, {kEnum, 2}, {-1, -1}},
     2},
    {"bits 10 and 15 together enter it",
     {{kAudio}, {kFloat, 0x8400}, {kEnum}},
     3,
     {{kAudio, 0}, {kFloat, 1}, {kEnum, 2}},
     2},
    {"bit 3 on the last description repeats its audio type",
     {{kFloat}, {kAudio, kPinFlagRepeatsLast, false}},
     4,
     {{kFloat, 0}, {kAudio, -1}, {kAudio, -1}, {kAudio, -1}},
     1},
    {"bit 3 repeats a float type",
     {{kAudio}, {kFloat, kPinFlagRepeatsLast}},
     4,
     {{kAudio, 0}, {kFloat, 1}, {kFloat, -1}, {kFloat, -1}},
     1},
    {"bit 3 on a description left out repeats nothing",
     {{kAudio}, {kFloat, 0x408}},
     3,
     {{kAudio, 0}, {-1, -1}, {-1, -1}},
     1},
    {"bit 3 with bits 10 and 15 repeats",
     {{kAudio}, {kByte, 0x8408}},
     3,
     {{kAudio, 0}, {kByte, 1}, {kByte, -1}},
     1},
    {"no description at all re-queries -1", {}, 2, {{-1, -1}, {-1, -1}}, -1},
    {"a first description left out before the refusal re-queries 0",
     {{kAudio, kPinFlagNotInTable}},
     2,
     {{-1, -1}, {-1, -1}},
     0},
};

TEST(PinTable, IsBuiltFromThePinCountAndTheDescriptions) {
  for (const auto& c : kTableCases) {
    ProbeHost host(c.pinCount);
    activeHost = &host;
    ProbeModule module(c.described);
    module.open();
    PinTable* table = module.pins();
    ASSERT_NE(table, nullptr) << c.why;
    // Stops the test on a mismatch, because the loop below uses the table's size to index
    // c.expected.
    ASSERT_EQ(table->size(), static_cast<std::int32_t>(c.expected.size())) << c.why;
    for (std::int32_t i = 0; i < table->size(); ++i) {
      const Pin& pin = (*table)[i];
      const Entry& e = c.expected[i];
      if (e.dataType == -1) {
        EXPECT_TRUE(pin.isEmpty()) << c.why << ": entry " << i;
        EXPECT_EQ(pin.variable, nullptr) << c.why << ": entry " << i;
        continue;
      }
      EXPECT_EQ(pin.owner, &module) << c.why << ": entry " << i;
      EXPECT_EQ(pin.index, i) << c.why;
      EXPECT_EQ(pin.state, 0) << c.why;
      EXPECT_EQ(pin.dataType, e.dataType) << c.why << ": entry " << i;
      if (e.describedAs >= 0) {
        EXPECT_EQ(pin.variable, module.variableOf(e.describedAs)) << c.why << ": entry " << i;
        // With a variable from the module the entry's storage goes unused, so no buffer address is
        // put there, audio pins included.
        EXPECT_EQ(pin.storage.buffer, nullptr) << c.why << ": storage of entry " << i;
      } else {
        EXPECT_EQ(pin.variable, &pin.storage) << c.why << ": entry " << i;
      }
    }
    ASSERT_FALSE(module.queried.empty());
    EXPECT_EQ(module.queried.back(), c.lastQuery) << c.why;
  }
}

TEST(PinTable, RepeatedAudioEntriesAskForTheirOwnBuffers) {
  ProbeHost host(5);
  activeHost = &host;
  ProbeModule module({{kFloat}, {kAudio, kPinFlagRepeatsLast, false}});
  module.open();
  // The whole log is compared, so one request too many also fails: the count comes first, then one
  // buffer request per audio entry in table order, and none for float entry 0.
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
      {14, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}};
  EXPECT_EQ(host.requests, expected);
  for (std::int32_t i = 1; i < 5; ++i) {
    EXPECT_EQ(reinterpret_cast<std::intptr_t>((*module.pins())[i].storage.buffer),
              ProbeHost::bufferAddressFor(i));
  }
}

TEST(PinTable, LocalStorageStartsAtZeroForEveryType) {
  ProbeHost host(6);
  activeHost = &host;
  ProbeModule module({{kEnum, 0, false},
                      {kByte, 0, false},
                      {kFloat, 0, false},
                      {8, 0, false},
                      {kText, 0, false},
                      {3, 0, false}});
  module.open();
  PinTable& table = *module.pins();
  // The first four types get storage and the last two do not. No audio pin is among them, so no
  // buffer address from the host overwrites the zero.
  for (std::int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table[i].variable, &table[i].storage) << i;
    EXPECT_EQ(table[i].storage.word, 0u) << i;
  }
  EXPECT_EQ(table[4].variable, nullptr) << "text pins get no storage";
  EXPECT_EQ(table[5].variable, nullptr) << "type 3 gets no storage";
}

TEST(PinTable, NoTableForCountsOfZeroOrLessOrTooLargeForMemory) {
  // open() has to return normally for each of these counts and leave pins() null, with no partly
  // built table behind.
  for (std::intptr_t count : std::vector<std::intptr_t>{0, -1, INT32_MIN, INT32_MAX}) {
    ProbeHost host(count);
    activeHost = &host;
    ProbeModule module(kSevenPlain);
    module.open();
    EXPECT_EQ(module.pins(), nullptr) << count;
  }
}

HostEvent pinEvent(std::int32_t index, std::int32_t state) {
  // Zeroes the fields not set here, the routine pointer among them. Type 0 marks a pin event,
  // whose value is the new state.
  HostEvent event{};
  event.type = 0;
  event.value = state;
  event.index = index;
  return event;
}

TEST(Events, AOneOffStateLastsOnlyForTheHookCall) {
  ProbeHost host(7);
  activeHost = &host;
  ProbeModule module(kSevenPlain);
  module.open();
  HostEvent oneOff = pinEvent(3, 1), streaming = pinEvent(1, 2);
  // Goes through the record's event pointer with the instance stored beside it, as the host calls
  // it; the later tests call handleEvent directly.
  module.hostRecord()->event(module.hostRecord()->instance, &oneOff);
  module.hostRecord()->event(module.hostRecord()->instance, &streaming);
  const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {{3, 1}, {1, 2}};
  EXPECT_EQ(module.hookCalls, expected);
  // The hook saw 1 for pin 3, yet the entry is back at 0, while the 2 sent to pin 1 stays.
  EXPECT_EQ((*module.pins())[3].state, 0);
  EXPECT_EQ((*module.pins())[1].state, 2);
}

TEST(Events, ValueEventsAndRoutineCallsReachTheModule) {
  ProbeHost host(7);
  activeHost = &host;
  ProbeModule module(kSevenPlain);
  module.open();
  HostEvent value{};
  value.stamp = 11;
  value.type = 2;
  value.value = -22;
  value.secondValue = -3;
  module.handleEvent(&value);
  EXPECT_EQ(module.valueEvents, (std::vector<std::vector<std::int32_t>>{{11, -22, -3}}));

  // Static, so that the lambda below can use it without a capture; a lambda with captures would
  // not convert to the plain function pointer in the event.
  static void* calledWith = nullptr;
  HostEvent call{};
  call.type = 21;
  call.routine = [](void* instance) { calledWith = instance; };
  module.handleEvent(&call);
  EXPECT_EQ(calledWith, module.hostRecord()->instance);
}

TEST(Events, EventsForNoPinAreIgnored) {
  ProbeHost host(4);
  activeHost = &host;
  ProbeModule early({{kAudio}, {kFloat, kPinFlagNotInTable}, {kEnum}});
  HostEvent beforeOpen = pinEvent(0, 2);
  early.handleEvent(&beforeOpen);
  EXPECT_TRUE(early.hookCalls.empty()) << "no table before open";
  early.open();
  // Description 1 is left out, so description 2 fills entry 1, and entries 2 and 3 are inside the
  // table but empty. The other indices lie outside its range of 0 to 3.
  for (std::int32_t index : {-1, 4, 1000000, INT32_MIN, INT32_MAX, 2, 3}) {
    HostEvent event = pinEvent(index, 2);
    early.handleEvent(&event);
  }
  EXPECT_TRUE(early.hookCalls.empty()) << "outside the table or empty entries";
  for (std::int32_t type : {7, 1, -1, 22, 1000}) {
    // Pin 0 exists and would take state 2, so the type alone keeps the hook from being called.
    HostEvent event = pinEvent(0, 2);
    event.type = type;
    early.handleEvent(&event);
  }
  EXPECT_TRUE(early.hookCalls.empty()) << "other event types";
  EXPECT_EQ((*early.pins())[0].state, 0);
  // A null event must be accepted; the check is that the call returns.
  early.handleEvent(nullptr);

  ProbeHost none(0);
  activeHost = &none;
  ProbeModule tableless(kSevenPlain);
  tableless.open();
  HostEvent event = pinEvent(0, 1);
  tableless.handleEvent(&event);
  EXPECT_TRUE(tableless.hookCalls.empty()) << "no table at all";
}

// The state an event sends is what the hook sees; afterwards only OneOff goes back to Stopped,
// every other value (known or not) stays as sent.
TEST(Events, OnlyAOneOffStateGoesBackToStoppedAfterTheHook) {
  struct StateCase {
    std::int32_t sent;
    std::int32_t afterwards;
  };
  const StateCase cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {-1, -1}, {7, 7}};
  for (const auto& c : cases) {
    ProbeHost host(7);
    activeHost = &host;
    ProbeModule module(kSevenPlain);
    module.open();
    (*module.pins())[5].state = 9;
    // The entry holds 9 beforehand, a value no case sends, so a state that was not stored would
    // show even when 0 is sent.
    HostEvent event = pinEvent(5, c.sent);
    module.handleEvent(&event);
    const std::vector<std::pair<std::int32_t, std::int32_t>> seen = {{5, c.sent}};
    EXPECT_EQ(module.hookCalls, seen) << "state sent " << c.sent;
    EXPECT_EQ((*module.pins())[5].state, c.afterwards) << "state sent " << c.sent;
  }
}

}  // namespace
}  // namespace vornel

// The test modules do what their sources say, loaded through their two exports and driven as a
// host drives them: each output against its formula worked out here, the requests each sends
// (request 0 only with the tag request 3 just gave, request 22 with every change of routine,
// request 7 with table indices, request 10 at the documented moment).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "abi/abi.h"
#include "host/hosting/module_host.h"
#include "host/loading/module_library.h"

namespace {

using semhost::ModuleHost;
using semhost::RequestRecord;
using vornel::HostRequest;
using vornel::PinState;

semhost::ModuleLibrary& library(const std::string& name) {
  static std::map<std::string, std::unique_ptr<semhost::ModuleLibrary>> loaded;
  auto& slot = loaded[name];
  if (slot == nullptr) {
    std::string error;
    slot = semhost::ModuleLibrary::load(std::string(TEST_MODULE_DIR) + "/" + name + ".sem", error);
    if (slot == nullptr) throw std::runtime_error(error);
  }
  return *slot;
}

bool is(const RequestRecord& r, HostRequest request) {
  return r.request == static_cast<std::int32_t>(request);
}

// Every request 0 names a state of 1 or 2 and comes right after a request 3, with its answer.
void expectTaggedStates(const ModuleHost& host) {
  const auto& requests = host.requests();
  for (std::size_t i = 0; i < requests.size(); ++i) {
    if (!is(requests[i], HostRequest::SetPinStatus)) continue;
    ASSERT_GT(i, 0u);
    EXPECT_TRUE(is(requests[i - 1], HostRequest::GetStatusTag)) << "request 0 number " << i;
    EXPECT_EQ(requests[i].pointer, 0x5747);  // ModuleHost's tag
    EXPECT_TRUE(requests[i].value == 1 || requests[i].value == 2) << requests[i].value;
  }
}

template <typename Value>
void store(ModuleHost& host, std::int32_t pin, Value value) {
  std::memcpy(host.pins()[static_cast<std::size_t>(pin)].variable, &value, sizeof value);
  host.sendPinState(pin, PinState::OneOff);
}

void fillInput(float* in, std::int32_t count, float step) {
  for (std::int32_t i = 0; i < count; ++i) in[i] = step * static_cast<float>(i) - 1.0f;
}

TEST(TestModules, AllPinTypesShowsEveryValueGiven) {
  ModuleHost host(library("AllPinTypes"));
  ASSERT_TRUE(host.make());
  host.start(48000.0f, 64);
  EXPECT_EQ(host.countRequests(HostRequest::ProcessChanged), 1u);
  host.setChoice(1, 2);
  host.setText(2, "hello");
  store(host, 3, std::uint8_t{200});
  host.setFloat(4, 1.5f);
  store(host, 5, std::int32_t{-123456});
  host.sendPinState(0, PinState::Streaming);
  fillInput(host.buffer(0), 40, 0.125f);
  host.process(0, 13);  // n keeps counting across calls
  host.process(13, 27);
  const float shown[5] = {2.0f, 200.0f, -123456.0f, 1.5f, 5.0f};
  for (std::int32_t n = 0; n < 40; ++n) {
    EXPECT_EQ(host.buffer(9)[n], host.buffer(0)[n] * 1.5f) << n;
    EXPECT_EQ(host.buffer(10)[n], shown[n % 5]) << n;
  }
  expectTaggedStates(host);
}

TEST(TestModules, TwoTypesOffersTwoDifferentModules) {
  vornel::ModuleProperties p{};
  auto& two = library("TwoTypes");
  ASSERT_EQ(two.getModuleProperties(0, &p), 1);
  const std::string adder = p.name;
  ASSERT_EQ(two.getModuleProperties(1, &p), 1);
  EXPECT_NE(adder, p.name);
  p = {};
  EXPECT_EQ(two.getModuleProperties(2, &p), 0);
  EXPECT_EQ(p.name, nullptr);
  EXPECT_EQ(p.version, 300);
  EXPECT_EQ(two.makeModule(2, 1, nullptr, 0), nullptr);
  EXPECT_EQ(two.makeModule(1, 2, nullptr, 0), nullptr);

  ModuleHost sum(two);
  ASSERT_TRUE(sum.make(0));
  sum.start();
  fillInput(sum.buffer(0), 16, 0.25f);
  fillInput(sum.buffer(1), 16, -0.5f);
  sum.process(0, 16);
  for (std::int32_t n = 0; n < 16; ++n) {
    EXPECT_EQ(sum.buffer(2)[n], sum.buffer(0)[n] + sum.buffer(1)[n]) << n;
  }

  ModuleHost sign(two);
  ASSERT_TRUE(sign.make(1));
  sign.start();
  ASSERT_EQ(sign.pins().size(), 4u);
  fillInput(sign.buffer(0), 16, 0.25f);
  sign.process(0, 8);    // Minus by default, no change reported yet
  sign.setChoice(1, 0);  // Plus
  sign.process(8, 8);
  for (std::int32_t n = 0; n < 16; ++n) {
    const float in = sign.buffer(0)[n];
    EXPECT_EQ(sign.buffer(2)[n], n < 8 ? -in : in) << n;
    EXPECT_EQ(sign.buffer(3)[n], n < 8 ? 0.0f : 1.0f) << n;
  }
  expectTaggedStates(sign);
}

TEST(TestModules, RampGeneratorRisesThenSleepsAfterABlockAtItsFinalValues) {
  ModuleHost host(library("RampGenerator"));
  ASSERT_TRUE(host.make());
  host.start(1000.0f, 8);
  store(host, 0, std::int32_t{8});
  host.setFloat(1, 0.75f);
  host.clearRequests();
  for (std::int32_t block = 0; block < 3; ++block) {
    host.process(0, 8);
    for (std::int32_t i = 0; i < 8; ++i) {
      const std::int32_t n = block * 8 + i;
      EXPECT_EQ(host.buffer(2)[i], static_cast<float>(std::min(n, 8)) / 8.0f) << n;
      EXPECT_EQ(host.buffer(3)[i], 0.75f) << n;
    }
    // Final values from n = 8 on: exactly one block of them by the end of block 1.
    EXPECT_EQ(host.asleep(), block >= 1) << block;
    EXPECT_EQ(host.countRequests(HostRequest::ProcessChanged), 1u);  // rising -> holding
  }
  expectTaggedStates(host);
  store(host, 0, std::int32_t{8});  // a change of Steps starts the ramp again
  host.process(0, 8);
  EXPECT_EQ(host.buffer(2)[1], 0.125f);
  EXPECT_FALSE(host.asleep());
}

TEST(TestModules, OnePoleFilterCarriesItsStateAcrossBlocksAndClampsItsCoefficient) {
  ModuleHost host(library("OnePoleFilter"));
  ASSERT_TRUE(host.make());
  host.start();
  struct Block {
    float smoothing, a;
    std::int32_t count;
  };
  const Block blocks[] = {{0.25f, 0.25f, 5}, {0.25f, 0.25f, 1}, {0.25f, 0.25f, 17},
                          {0.25f, 0.25f, 0}, {7.0f, 1.0f, 9},   {NAN, 0.0f, 4},
                          {-3.0f, 0.0f, 3},  {0.5f, 0.5f, 6}};
  float y = 0.0f;
  float step = 0.37f;
  for (const Block& b : blocks) {
    host.setFloat(1, b.smoothing);
    fillInput(host.buffer(0), b.count, step += 0.11f);
    host.process(0, b.count);
    for (std::int32_t n = 0; n < b.count; ++n) {
      y = y + b.a * (host.buffer(0)[n] - y);
      EXPECT_EQ(host.buffer(2)[n], y) << "Smoothing " << b.smoothing << ", sample " << n;
    }
  }
  expectTaggedStates(host);
}

// Request 7 by table index: "Spare" (description 1) is left out, so "Double" and "Half" are
// entries 1 and 2, and "Offset" entry 3. The outputs are checked where the host stores buffers in
// variables; "Spare" has no table entry, so the host gives it no buffer.
TEST(TestModules, LeftOutPinsNumberTheirEntriesByTheTable) {
  ModuleHost asking(library("LeftOutPins"));
  ASSERT_TRUE(asking.make());
  asking.start();
  std::vector<std::int32_t> asked;
  for (const RequestRecord& r : asking.requests()) {
    if (is(r, HostRequest::GetPinBuffer)) asked.push_back(r.index);
  }
  EXPECT_EQ(asked, (std::vector<std::int32_t>{0, 1, 2}));

  ModuleHost host(library("LeftOutPinsWithVariables"));
  ASSERT_TRUE(host.make());
  host.start();
  EXPECT_EQ(host.countRequests(HostRequest::GetPinBuffer), 0u);
  host.setFloat(3, 10.0f);  // "Offset", table entry 3
  host.sendPinState(0, PinState::Streaming);
  fillInput(host.buffer(0), 16, 0.5f);
  host.process(0, 16);
  for (std::int32_t n = 0; n < 16; ++n) {
    const float in = host.buffer(0)[n];
    EXPECT_EQ(host.buffer(1)[n], in * 2.0f) << n;
    EXPECT_EQ(host.buffer(2)[n], in * 0.5f + 10.0f) << n;
  }
  expectTaggedStates(host);
}

TEST(TestModules, RepeatedOutputsFillTheHostsPinCount) {
  for (std::int32_t count : {2, 3, 6}) {
    semhost::HostOptions options;
    options.pinCount = count;
    ModuleHost host(library("RepeatedOutputs"), options);
    ASSERT_TRUE(host.make());
    host.start();
    EXPECT_EQ(host.countRequests(HostRequest::GetPinBuffer),
              static_cast<std::size_t>(std::max(count - 2, 0)));
    host.setFloat(1, 1.5f);
    host.sendPinState(0, PinState::Streaming);
    fillInput(host.buffer(0), 8, 0.25f);
    host.process(0, 8);
    for (std::int32_t k = 2; k < count; ++k) {
      const float g = 1.5f * static_cast<float>(k - 1);
      for (std::int32_t n = 0; n < 8; ++n) {
        EXPECT_EQ(host.buffer(k)[n], host.buffer(0)[n] * g) << "entry " << k << " sample " << n;
      }
    }
    expectTaggedStates(host);
  }
}

}  // namespace

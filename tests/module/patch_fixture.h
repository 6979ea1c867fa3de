#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/hosting/module_host.h"
#include "queue_module/queue_pins.h"
#include "tests/module/module_fixture.h"
#include "tests/scratch_directory.h"

namespace queue_pin = vornel::queue_pin;

// One queue module in a patch: made, described, connected and opened by a test host whose
// data directory is the given one.
class Patch {
 public:
  explicit Patch(const std::string& dataDirectory = "",
                 std::optional<std::int32_t> pinCount = std::nullopt)
      : host(builtModule(), semhost::HostOptions{pinCount, 0x5747, dataDirectory, 8192, {}}) {
    EXPECT_TRUE(host.make());
    host.start();
  }

  // One block in which Next rises once for each value, with that value at Input; answers what
  // Output carries at each rising edge.
  std::vector<float> push(const std::vector<float>& values) {
    float* input = host.buffer(queue_pin::kInput);
    float* next = host.buffer(queue_pin::kNext);
    for (std::size_t i = 0; i < values.size(); ++i) {
      input[2 * i] = values[i];
      next[2 * i] = 1.0f;
      input[2 * i + 1] = 0.0f;
      next[2 * i + 1] = 0.0f;
    }
    host.process(0, static_cast<std::int32_t>(2 * values.size()));
    const float* output = host.buffer(queue_pin::kOutput);
    std::vector<float> atEdges;
    for (std::size_t i = 0; i < values.size(); ++i) atEdges.push_back(output[2 * i]);
    return atEdges;
  }

  // What Output carries now, from a one-sample block without an edge.
  std::uint32_t outputBits() {
    host.buffer(queue_pin::kNext)[0] = 0.0f;
    host.process(0, 1);
    return std::bit_cast<std::uint32_t>(host.buffer(queue_pin::kOutput)[0]);
  }
  float output() { return std::bit_cast<float>(outputBits()); }

  // The queue's length, seen from outside: with all slots at 0.0, the first value pushed is the
  // first to come out, at push number `length`. Pushes up to `limit` values.
  std::int32_t measureLength(std::int32_t limit = 64) {
    std::vector<float> values;
    for (std::int32_t i = 1; i <= limit; ++i) values.push_back(static_cast<float>(i));
    const std::vector<float> out = push(values);
    for (std::int32_t i = 0; i < limit; ++i) {
      if (out[i] != 0.0f) return i + 1;
    }
    return -1;
  }

  semhost::ModuleHost host;
};

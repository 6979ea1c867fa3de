// The dense chunks' write positions: advance() against the remainder, for every length where it
// multiplies by the reciprocal and the first ones where it subtracts.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "queue_module/engine/length_reciprocal.h"

namespace vornel::engine {
namespace {

// Every sum of a position and a chunk's pushes that a queue of each length can meet: the position
// as high as the sum allows, the pushes the rest. The length changes, and back, as a resize does.
TEST(LengthReciprocal, AdvanceGivesTheRemainderForEveryLength) {
  LengthReciprocal reciprocal;
  for (std::int32_t length = 1; length <= kMostChunkPushes + 40; ++length) {
    for (const std::int32_t asked : {length, length + 1, length}) {
      const std::uint32_t factor = reciprocal.of(asked);
      for (std::int32_t sum = 0; sum < asked + kMostChunkPushes; ++sum) {
        const std::int32_t position = sum < asked ? sum : asked - 1;
        const std::int32_t pushes = sum - position;
        ASSERT_EQ(advance(position, pushes, asked, factor), sum % asked)
            << "length " << asked << ", position " << position << ", pushes " << pushes;
      }
    }
  }
  for (const std::int32_t length : {4096, 1000000, INT32_MAX}) {
    EXPECT_EQ(advance(length - 1, kMostChunkPushes, length, reciprocal.of(length)),
              kMostChunkPushes - 1);
  }
}

}  // namespace
}  // namespace vornel::engine

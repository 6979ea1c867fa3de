// resize(): values keep their indices, positions move in only when they fall off the end, and a
// length that cannot be allocated leaves the queue as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"

namespace vornel {
namespace {

void setLength(QueueModuleProbe& q, std::int32_t length) {
  q.setLength(length);
  q.resize();
}

std::vector<SampleBits> slotsOf(const QueueModuleProbe& q) {
  return {q.slots(), q.slots() + q.length()};
}

struct ResizeCase {
  const char* why;
  std::int32_t from, to, writePos;
  std::vector<SampleBits> expectedSlots;
  std::int32_t expectedWritePos, expectedReadPos;
};

TEST(Resize, KeepsLeadingValuesAtTheirIndices) {
  const std::vector<ResizeCase> cases = {
      {"shrink 5 -> 3 past writePos", 5, 3, 4, {1, 2, 3}, 2, 0},
      {"shrink 5 -> 3 before writePos", 5, 3, 1, {1, 2, 3}, 1, 2},
      {"grow 2 -> 4", 2, 4, 1, {1, 2, 0, 0}, 1, 0},
      {"same length", 3, 3, 2, {1, 2, 3}, 2, 0},
      {"below one becomes one", 3, 0, 1, {1}, 0, 0},
      {"negative becomes one", 3, -2, 2, {1}, 0, 0},
  };
  for (const auto& c : cases) {
    QueueModule queue(nullptr, 0);
    QueueModuleProbe q(queue);
    setLength(q, c.from);
    for (std::int32_t i = 0; i < c.from; ++i) q.slots()[i] = static_cast<SampleBits>(i + 1);
    q.setWritePos(c.writePos);
    setLength(q, c.to);
    EXPECT_EQ(slotsOf(q), c.expectedSlots) << c.why;
    EXPECT_EQ(q.writePos(), c.expectedWritePos) << c.why;
    EXPECT_EQ(q.readPos(), c.expectedReadPos) << c.why;
  }
}

TEST(Resize, FirstResizeCreatesZeroSlots) {
  QueueModule queue(nullptr, 0);
  QueueModuleProbe q(queue);
  EXPECT_EQ(q.slots(), nullptr);
  q.resize();
  ASSERT_NE(q.slots(), nullptr);
  EXPECT_EQ(slotsOf(q), (std::vector<SampleBits>{0, 0}));
}

// Lengths whose slots cannot exist: 2^31 - 1 and 2^30 slots need 8 and 4 GiB, beyond what a
// 32-bit process can address (on such a build the byte count itself overflows). Unused under
// AddressSanitizer, whose builds skip the check.
[[maybe_unused]] bool hugeLengthsLeaveTheQueueAsItWas() {
  QueueModule queue(nullptr, 0);
  QueueModuleProbe q(queue);
  setLength(q, 3);
  q.slots()[0] = 11;
  q.setWritePos(2);
  SampleBits* before = q.slots();
  for (std::int32_t huge : {INT32_MAX, 1 << 30}) {
    setLength(q, huge);
    if (q.length() != 3 || q.slots() != before || q.slots()[0] != 11 || q.writePos() != 2 ||
        q.readPos() != 0) {
      return false;
    }
  }
  return true;
}

#if defined(__linux__) && UINTPTR_MAX > 0xFFFFFFFFu
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's shadow memory needs more address space
// A 64-bit process could get that much address space, so the child runs with its address space
// limited to 2 GiB, as on a host machine short of memory.
[[noreturn]] void checkHugeLengthsWithTwoGiB() {
  constexpr rlim_t kTwoGiB = rlim_t{2} << 30;
  const rlimit limit = {kTwoGiB, kTwoGiB};
  setrlimit(RLIMIT_AS, &limit);
  std::exit(hugeLengthsLeaveTheQueueAsItWas() ? 0 : 1);
}

TEST(Resize, ALengthThatCannotBeAllocatedLeavesTheQueueAsItWas) {
  EXPECT_EXIT(checkHugeLengthsWithTwoGiB(), testing::ExitedWithCode(0), "");
}
#endif
#else
TEST(Resize, ALengthThatCannotBeAllocatedLeavesTheQueueAsItWas) {
  EXPECT_TRUE(hugeLengthsLeaveTheQueueAsItWas());
}
#endif

}  // namespace
}  // namespace vornel

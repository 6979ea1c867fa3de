// A process held to limits for a while: inside, what passes them is refused; after, it is not.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/common/resource_limits.h"
#include "host/hosting/allocation_count.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace {

#if !defined(_WIN32)
constexpr std::size_t kBeyondLimit = std::size_t{1536} << 20;

bool allocates(std::size_t bytes) {
  void* volatile taken = std::malloc(bytes);
  const bool got = taken != nullptr;
  std::free(taken);
  return got;
}

// Whether `bytes` can be written to a new temporary file.
bool writes(std::size_t bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return false;
  const std::vector<char> data(bytes, 'x');
  const bool wrote = std::fwrite(data.data(), 1, bytes, file) == bytes && std::fflush(file) == 0;
  std::fclose(file);
  return wrote;
}

std::vector<rlim_t> softLimits() {
  std::vector<rlim_t> limits;
  for (int resource : {RLIMIT_AS, RLIMIT_FSIZE, RLIMIT_CPU}) {
    rlimit limit{};
    getrlimit(resource, &limit);
    limits.push_back(limit.rlim_cur);
  }
  return limits;
}
#endif

TEST(LimitedProcess, RefusesWhatPassesTheLimitsUntilItEnds) {
#if defined(_WIN32)
  GTEST_SKIP() << "a job object's limits, which wine does not enforce";
#else
  if (SEMHOST_SANITIZER_ALLOCATOR) GTEST_SKIP() << "a sanitizer's allocator reserves far more";
  const auto before = softLimits();
  {
    const semhost::LimitedProcess limited(
        {.memoryBytes = std::uint64_t{1} << 30, .fileBytes = 1 << 20, .cpuSeconds = 600});
    EXPECT_TRUE(limited.applied());
    EXPECT_FALSE(allocates(kBeyondLimit));
    EXPECT_FALSE(writes(2 << 20));  // fails, SIGXFSZ ignored, rather than ending the process
    EXPECT_TRUE(writes(1 << 19));
  }
  EXPECT_TRUE(allocates(kBeyondLimit));
  EXPECT_TRUE(writes(2 << 20));
  EXPECT_EQ(softLimits(), before);
#endif
}

}  // namespace

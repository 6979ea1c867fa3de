// Instances made, opened, run and closed over and over leave no memory behind.
#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/memory_usage.h"

namespace semhost {

namespace {

constexpr int kWarmUpCycles = 100;

int cyclesAt(int strictness) { return strictness >= 3 ? 10000 : 1000; }

// One life of an instance: make, open, initial pin report, one block, close. The buffers have
// room past the block, so that a module writing beyond it fails the block checks, not this one.
void cycle(CheckContext& context) {
  auto host = startInstance(context, {.bufferCapacity = 128});
  host->process(0, 64);
  host->close();
}

CheckResult lifecycleMemory(CheckContext& context) {
  // The warm-up lets the allocator and the module's one-time state settle before the baseline.
  for (int i = 0; i < kWarmUpCycles; ++i) cycle(context);
  const int cycles = cyclesAt(context.strictness);
  const auto before = readMemoryInUse();
  for (int i = 0; i < cycles; ++i) {
    try {
      cycle(context);
    } catch (const CheckFailure& e) {
      return fail(e.what() + std::string(" in cycle ") + std::to_string(i));
    }
  }
  const auto after = readMemoryInUse();
  if (!before || !after) {
    return skip(std::to_string(cycles) +
                " cycles ran, but no reading of the heap in use is available here (a "
                "sanitizer's allocator?), so growth was not measured");
  }
  const std::int64_t growth = after->bytes - before->bytes;
  const std::string measured = after->measure + " grew by " + std::to_string(growth) +
                               " bytes over " + std::to_string(cycles) +
                               " cycles after a warm-up of " + std::to_string(kWarmUpCycles) +
                               " (tolerance " + std::to_string(after->noise) + ")";
  return growth <= after->noise ? pass(measured) : fail(measured);
}

}  // namespace

std::vector<Check> lifecycleChecks() {
  return {{"lifecycle-memory",
           "make, open, a block and close, a thousand times over (ten thousand at strictness 3), "
           "leave no memory behind",
           2, &lifecycleMemory}};
}

}  // namespace semhost

// The process routine runs without allocating: no call of malloc, calloc, realloc, free or the
// C++ allocation operators while it runs, semhost's own answers to its requests aside.
#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/hosting/allocation_count.h"

namespace semhost {

namespace {

using vornel::PinDirection;

int blocksAt(int strictness) { return strictness >= 3 ? 64 : 8; }

// Answers "" or the first block that allocated.
std::string countBlocks(ModuleHost& host, TestSignal& signal, std::int32_t size, int blocks,
                        const char* phase) {
  const auto inputs = audioPins(host, PinDirection::Input);
  for (int block = 0; block < blocks; ++block) {
    for (std::int32_t pin : inputs) signal.fill(host.buffer(pin), size);
    AllocationCalls calls;
    {
      CountAllocations count;
      host.process(0, size);
      calls = count.calls();
    }
    if (calls.total() != 0) {
      return "block " + std::to_string(block) + " of " + std::to_string(size) + " samples (" +
             phase + ") made allocation calls: " + calls.text();
    }
  }
  return "";
}

CheckResult noAllocation(CheckContext& context) {
  if (const std::string why = allocationCountUnavailable(); !why.empty()) return skip(why);
  const auto sizes = nonEmptyBlockSizes(context);
  if (sizes.empty()) return skip("no block size above 0 given");
  const int blocks = blocksAt(context.strictness);
  for (std::int32_t size : sizes) {
    auto host = startInstance(context, {.blockSize = size, .bufferCapacity = size});
    TestSignal signal(context.seed + static_cast<std::uint64_t>(size));
    // First with the inputs as the start left them (a module may then choose a routine that
    // lets it sleep), then streaming.
    std::string problem = countBlocks(*host, signal, size, blocks, "inputs not announced");
    if (problem.empty()) {
      announceStreamingInputs(*host);
      problem = countBlocks(*host, signal, size, blocks, "inputs streaming");
    }
    if (!problem.empty()) return fail(problem);
  }
  return pass(std::to_string(2 * blocks) + " blocks of each of " + std::to_string(sizes.size()) +
              " block sizes, before and after the inputs stream: no allocation call");
}

}  // namespace

std::vector<Check> allocationChecks() {
  return {{"no-allocation",
           "the process routine calls none of malloc, calloc, realloc, free and the C++ "
           "allocation operators (Linux builds without sanitizers or valgrind)",
           1, &noAllocation}};
}

}  // namespace semhost

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/commands/validate/helpers/test_signal.h"
#include "host/hosting/module_host.h"

namespace semhost {

// Runs one block through an instance and catches samples written where they must not be:
// before the block, every input buffer is filled (whole capacity) with a TestSignal, and every
// output buffer with a NaN sentinel. After it, each sample inside [offset, offset + count) of
// an output in the module's pin table must differ from the sentinel (an output left out of the
// table need not be written), each one outside must still be it, and the input buffers must be
// unchanged. Bits are compared, not values.
class BlockProbe {
 public:
  // Blocks must fit the host's buffer capacity: offset + count <= capacity.
  BlockProbe(ModuleHost& host, std::uint64_t seed);

  // Runs the block; answers "" when it was clean, otherwise what went wrong, in one line.
  std::string run(std::int32_t offset, std::int32_t count);
  // Runs a block that must write nothing at all (the empty routine before open).
  std::string runExpectingNoWrites(std::int32_t offset, std::int32_t count);

  // The bits the output buffers are filled with: a signalling NaN no module computes.
  static constexpr std::uint32_t kSentinel = 0x7FA5A5A5;

 private:
  void fillInputs();
  std::string checkOutputs(std::int32_t offset, std::int32_t count) const;
  std::string checkInputs() const;
  std::string firstWrite() const;

  ModuleHost& host_;
  std::int32_t capacity_;
  TestSignal signal_;
  std::vector<std::int32_t> inputs_, outputs_;         // audio pin indices
  std::vector<std::vector<std::uint32_t>> inputBits_;  // what each input buffer was given
};

}  // namespace semhost

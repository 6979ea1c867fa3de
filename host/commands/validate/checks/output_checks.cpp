// What a module writes from inputs that a host may give it: finite outputs from finite inputs,
// the same bits when an output shares its buffer with an input, and the same bits under the
// floating-point modes a host may have set. Every block size of the run, blocks at offset 0.
#include <algorithm>
#include <cstring>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/float_modes.h"
#include "host/commands/validate/helpers/test_signal.h"

namespace semhost {

namespace {

using vornel::PinDirection;

// One row of input bits per audio input.
using BlockInputs = std::vector<std::vector<std::uint32_t>>;

int blocksAt(int strictness) { return strictness <= 1 ? 4 : strictness == 2 ? 16 : 128; }

BlockInputs nextInputs(TestSignal& signal, std::size_t inputs, std::int32_t size) {
  BlockInputs rows(inputs, std::vector<std::uint32_t>(static_cast<std::size_t>(size)));
  for (auto& row : rows) {
    for (auto& bits : row) bits = signal.nextBits();
  }
  return rows;
}

void loadInputs(ModuleHost& host, const std::vector<std::int32_t>& inputs,
                const BlockInputs& rows) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    std::memcpy(host.buffer(inputs[i]), rows[i].data(), rows[i].size() * sizeof(float));
  }
}

// An instance whose block size and buffers fit blocks of `size`, its inputs announced as
// streaming (they change with every block).
std::unique_ptr<ModuleHost> startForBlocks(CheckContext& context, std::int32_t size,
                                           const InstanceSetup& base = {}) {
  InstanceSetup setup = base;
  setup.blockSize = size;
  setup.bufferCapacity = size;
  auto host = startInstance(context, setup);
  announceStreamingInputs(*host);
  return host;
}

std::string bitsWithName(std::uint32_t bits) {
  const bool finite = (bits & 0x7F800000u) != 0x7F800000u;
  if (finite) return bitsText(bits);
  return bitsText(bits) + ((bits & 0x007FFFFFu) != 0 ? " (NaN)" : " (infinity)");
}

std::string whereText(const ModuleHost& host, std::int32_t pin, std::int32_t sample, int block,
                      std::int32_t size) {
  return "output " + quotedPinName(host, pin) + " sample " + std::to_string(sample) + " of block " +
         std::to_string(block) + " (blocks of " + std::to_string(size) + ")";
}

// The first output sample whose bits differ between two instances, as "" or a description that
// ends with the bits of `actual`, then those of `expected`.
std::string firstDifference(ModuleHost& actual, ModuleHost& expected,
                            const std::vector<std::int32_t>& outputs, int block, std::int32_t size,
                            const std::string& expectedName) {
  for (std::int32_t pin : outputs) {
    const auto a = sampleBits(actual.buffer(pin), size);
    const auto e = sampleBits(expected.buffer(pin), size);
    const auto at = std::mismatch(a.begin(), a.end(), e.begin());
    if (at.first == a.end()) continue;
    const auto sample = static_cast<std::int32_t>(at.first - a.begin());
    return whereText(actual, pin, sample, block, size) + " is " + bitsWithName(*at.first) + ", " +
           expectedName + " " + bitsWithName(*at.second);
  }
  return "";
}

std::string sizesText(const std::vector<std::int32_t>& sizes) {
  return std::to_string(sizes.size()) + " block size" + (sizes.size() == 1 ? "" : "s") + " from " +
         std::to_string(sizes.front()) + " to " +
         std::to_string(*std::max_element(sizes.begin(), sizes.end()));
}

CheckResult finiteOutput(CheckContext& context) {
  const auto sizes = nonEmptyBlockSizes(context);
  if (sizes.empty()) return skip("no block size above 0 given");
  const int blocks = blocksAt(context.strictness);
  for (std::int32_t size : sizes) {
    auto host = startForBlocks(context, size);
    const auto inputs = audioPins(*host, PinDirection::Input);
    const auto outputs = audioPins(*host, PinDirection::Output);
    if (outputs.empty()) return skip("the module has no audio output");
    TestSignal signal(context.seed + static_cast<std::uint64_t>(size));
    for (int block = 0; block < blocks; ++block) {
      loadInputs(*host, inputs, nextInputs(signal, inputs.size(), size));
      host->process(0, size);
      for (std::int32_t pin : outputs) {
        const auto bits = sampleBits(host->buffer(pin), size);
        const auto bad = std::find_if(bits.begin(), bits.end(), [](std::uint32_t b) {
          return (b & 0x7F800000u) == 0x7F800000u;
        });
        if (bad == bits.end()) continue;
        return fail(
            whereText(*host, pin, static_cast<std::int32_t>(bad - bits.begin()), block, size) +
            " is " + bitsWithName(*bad) + " while every input sample was finite");
      }
    }
  }
  return pass(std::to_string(blocks) + " blocks of each of " + sizesText(sizes) +
              ", finite inputs with zeros and subnormals: every output sample finite");
}

// One output given the buffer of one input, against separate buffers, with the same inputs.
std::string sharedAgainstSeparate(CheckContext& context, std::int32_t output, std::int32_t input,
                                  std::int32_t size) {
  auto separate = startForBlocks(context, size);
  auto shared = startForBlocks(context, size, {.sharedBuffers = {{output, input}}});
  const auto inputs = audioPins(*separate, PinDirection::Input);
  const auto outputs = audioPins(*separate, PinDirection::Output);
  TestSignal signal(context.seed + static_cast<std::uint64_t>(size));
  for (int block = 0; block < blocksAt(context.strictness); ++block) {
    const BlockInputs rows = nextInputs(signal, inputs.size(), size);
    loadInputs(*separate, inputs, rows);
    loadInputs(*shared, inputs, rows);
    separate->process(0, size);
    shared->process(0, size);
    std::string difference =
        firstDifference(*shared, *separate, outputs, block, size, "with separate buffers");
    if (!difference.empty()) {
      return "with " + quotedPinName(*shared, output) + " on the buffer of " +
             quotedPinName(*shared, input) + ", " + difference;
    }
  }
  return "";
}

CheckResult sharedBuffers(CheckContext& context) {
  const auto sizes = nonEmptyBlockSizes(context);
  if (sizes.empty()) return skip("no block size above 0 given");
  ModuleHost probe(context.library);
  makeForCheck(probe, context);
  probe.describePins();
  const auto inputs = audioPins(probe, PinDirection::Input);
  const auto outputs = audioPins(probe, PinDirection::Output);
  probe.close();
  if (outputs.empty()) return skip("the module has no audio output");
  if (inputs.empty()) return skip("the module has no audio input to share a buffer with");
  for (std::int32_t output : outputs) {
    for (std::int32_t input : inputs) {
      for (std::int32_t size : sizes) {
        if (std::string p = sharedAgainstSeparate(context, output, input, size); !p.empty()) {
          return fail(p);
        }
      }
    }
  }
  return pass(
      "every audio output on the buffer of every audio input gives the bits of separate "
      "buffers, " +
      sizesText(sizes));
}

// Every non-default mode against the default one, the same inputs for all.
std::string modesAgainstDefault(CheckContext& context, std::int32_t size) {
  auto reference = startForBlocks(context, size);
  std::vector<std::unique_ptr<ModuleHost>> moded;
  for (std::size_t m = 0; m < nonDefaultFloatModes().size(); ++m) {
    moded.push_back(startForBlocks(context, size));
  }
  const auto inputs = audioPins(*reference, PinDirection::Input);
  const auto outputs = audioPins(*reference, PinDirection::Output);
  TestSignal signal(context.seed + static_cast<std::uint64_t>(size));
  for (int block = 0; block < blocksAt(context.strictness); ++block) {
    const BlockInputs rows = nextInputs(signal, inputs.size(), size);
    loadInputs(*reference, inputs, rows);
    reference->process(0, size);
    for (std::size_t m = 0; m < moded.size(); ++m) {
      const FloatMode mode = nonDefaultFloatModes()[m];
      loadInputs(*moded[m], inputs, rows);
      {
        FloatModeScope scope(mode);
        moded[m]->process(0, size);
      }
      std::string difference =
          firstDifference(*moded[m], *reference, outputs, block, size, "in the default mode");
      if (!difference.empty())
        return std::string("under ") + floatModeName(mode) + ", " + difference;
    }
  }
  return "";
}

CheckResult floatModes(CheckContext& context) {
  const auto sizes = nonEmptyBlockSizes(context);
  if (sizes.empty()) return skip("no block size above 0 given");
  for (std::int32_t size : sizes) {
    if (std::string problem = modesAgainstDefault(context, size); !problem.empty()) {
      return fail(problem);
    }
  }
  return pass(
      "flush-to-zero, denormals-are-zero and rounding down, up and toward zero give the "
      "bits of the default mode, " +
      sizesText(sizes));
}

}  // namespace

std::vector<Check> outputChecks() {
  return {
      {"finite-output",
       "finite inputs (with zeros and subnormals) give finite output samples, no NaN or infinity",
       1, &finiteOutput},
      {"shared-buffers",
       "an audio output given the buffer of an audio input, as in a feedback patch, writes the "
       "bits it writes with buffers of its own",
       1, &sharedBuffers},
      {"float-modes",
       "the process routine writes the same bits under flush-to-zero, denormals-are-zero and "
       "every rounding mode as in the default mode",
       1, &floatModes},
  };
}

}  // namespace semhost

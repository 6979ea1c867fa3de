// What a module writes from inputs that a host may give it: finite outputs from finite inputs,
// the same bits when an output shares its buffer with an input, and under the floating-point
// modes a host may have set the host's mode left as it was and finite outputs kept finite. Every
// block size of the run, blocks at offset 0.
#include <algorithm>
#include <cstring>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/float_modes.h"
#include "host/commands/validate/helpers/session.h"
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
  ModuleHost probe(context.library, hostOptions(context));
  makeForCheck(probe, context);
  probe.describePins();
  const auto inputs = audioPins(probe, PinDirection::Input);
  const auto outputs = audioPins(probe, PinDirection::Output);
  probe.close();
  if (outputs.empty()) return skip("the module has no audio output in its pin table");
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

bool isFinite(std::uint32_t bits) { return (bits & 0x7F800000u) != 0x7F800000u; }

// What the modes gave, each the first of its kind: a call that left the floating-point control
// state changed, an output finite in the default mode that is not under another, and differing
// bits.
struct ModeFindings {
  std::string unrestored, nonFinite, differs;
};

void compareOutputs(ModuleHost& moded, ModuleHost& reference,
                    const std::vector<std::int32_t>& outputs, int block, std::int32_t size,
                    FloatMode mode, ModeFindings& found) {
  for (std::int32_t pin : outputs) {
    const auto a = sampleBits(moded.buffer(pin), size);
    const auto e = sampleBits(reference.buffer(pin), size);
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i] == e[i]) continue;
      const std::string what = std::string("under ") + floatModeName(mode) + ", " +
                               whereText(moded, pin, static_cast<std::int32_t>(i), block, size) +
                               " is " + bitsWithName(a[i]) + ", in the default mode " +
                               bitsWithName(e[i]);
      if (found.differs.empty()) found.differs = what;
      if (isFinite(e[i]) && !isFinite(a[i]) && found.nonFinite.empty()) found.nonFinite = what;
    }
  }
}

// Every non-default mode against the default one, the same inputs for all, every call watched.
void compareModes(CheckContext& context, std::int32_t size, ModeFindings& found) {
  FloatControlWatch watch;
  const InstanceSetup watched{.callWatch = &watch};
  auto reference = startForBlocks(context, size, watched);
  std::vector<std::unique_ptr<ModuleHost>> moded;
  for (std::size_t m = 0; m < nonDefaultFloatModes().size(); ++m) {
    moded.push_back(startForBlocks(context, size, watched));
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
      compareOutputs(*moded[m], *reference, outputs, block, size, mode, found);
    }
  }
  reference->close();
  for (auto& host : moded) host->close();
  if (found.unrestored.empty()) found.unrestored = watch.problem();
}

// A module may compute other bits under another mode (flushing a subnormal, rounding the other
// way): that is IEEE arithmetic, a warning unless --bit-exact asks for the same bits. Leaving the
// host's mode changed, or a non-finite output where the default mode gives a finite one, fails.
CheckResult floatModes(CheckContext& context) {
  const auto sizes = nonEmptyBlockSizes(context);
  if (sizes.empty()) return skip("no block size above 0 given");
  // Pin changes too may reach code that sets a mode: a whole session is watched first.
  FloatControlWatch session;
  auto host = startInstance(context, {.callWatch = &session});
  playSession(*host, context.seed, [&](const std::string&) { return session.problem(); });
  host->close();
  if (!session.problem().empty()) return fail(session.problem());
  ModeFindings found;
  for (std::int32_t size : sizes) {
    compareModes(context, size, found);
    if (!found.unrestored.empty()) return fail(found.unrestored);
  }
  if (!found.nonFinite.empty()) return fail(found.nonFinite);
  if (!found.differs.empty()) {
    return context.bitExact ? fail(found.differs)
                            : warn(found.differs + " (with --bit-exact this fails)");
  }
  return pass(
      "flush-to-zero, denormals-are-zero and rounding down, up and toward zero give the "
      "bits of the default mode, and every call left the control state as it found it, " +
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
       "every call into the module leaves MXCSR's control bits and the x87 control word as it "
       "found them; under flush-to-zero, denormals-are-zero and every rounding mode outputs "
       "finite in the default mode stay finite (and keep their bits with --bit-exact)",
       1, &floatModes},
  };
}

}  // namespace semhost

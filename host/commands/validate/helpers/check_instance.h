#pragma once

// semhost validate's helpers, host/commands/validate/helpers/: an instance started for a check as
// a host starts it (check_instance), a block probe that catches stray writes (block_probe), test
// signals (test_signal), floating-point modes and the watch of their control state
// (float_modes), a short session of blocks and pin changes (session) and memory use
// (memory_usage).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/commands/validate/checks/check.h"
#include "host/hosting/module_host.h"

namespace semhost {

// How the checks set up an instance.
struct InstanceSetup {
  std::optional<float> sampleRate = std::nullopt;  // unset: the first of the run's sample rates
  std::int32_t blockSize = 1024;
  std::int32_t bufferCapacity = 8192;
  // (pin, pin whose buffer it is given), as a host may give them in a feedback patch.
  std::vector<std::pair<std::int32_t, std::int32_t>> sharedBuffers = {};
  CallWatch* callWatch = nullptr;  // told of every call into the module, from makeModule on
};

// The options every host of a check starts from: its calls go to the context's trace.
HostOptions hostOptions(const CheckContext& context);

// Makes the instance as makeModule(context.moduleIndex, 1) with `hostValue`; throws CheckFailure
// when refused.
void makeForCheck(ModuleHost& host, const CheckContext& context, std::int32_t hostValue = 0);

// An instance made and started as a host starts one, its data file names resolved in the
// context's scratch directory (descriptions, buffers connected, sample rate, block size, open),
// after which every pin that is not an audio stream is reported once at its default value (the
// host's initial report). Throws CheckFailure when makeModule refuses.
std::unique_ptr<ModuleHost> startInstance(CheckContext& context, const InstanceSetup& setup = {});

// Reports every settable pin at its default; pins whose default does not parse are left alone.
void reportDefaults(ModuleHost& host);

// The run's block sizes without 0, for checks that compare what blocks write.
std::vector<std::int32_t> nonEmptyBlockSizes(const CheckContext& context);

// The described audio pins of one direction, in pin order.
std::vector<std::int32_t> audioPins(const ModuleHost& host, vornel::PinDirection direction);

// Reports every audio input as streaming, as a host does for inputs whose source varies.
void announceStreamingInputs(ModuleHost& host);

// The pin's name in quotes, for reasons.
std::string quotedPinName(const ModuleHost& host, std::int32_t pin);

// The samples of a buffer as bits, for comparisons that must not treat NaNs or zeros alike.
std::vector<std::uint32_t> sampleBits(const float* samples, std::int32_t count);

// "0x7FC00000".
std::string bitsText(std::uint32_t bits);

}  // namespace semhost

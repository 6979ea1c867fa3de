/*
 * Brings a module instance to the state a check begins from, and helps checks choose inputs and
 * compare output. startInstance is the main path: it builds the options, makes the module, shares
 * buffers, starts the host and reports the pin defaults, in that order. A refusal leaves as
 * CheckFailure, which runCheck turns into a FAIL. Pins are named throughout by their index in
 * host.pins().
 */
#include "host/commands/validate/helpers/check_instance.h"

#include <cstdio>
#include <cstring>

#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/pin_values.h"

namespace semhost {

void reportDefaults(ModuleHost& host) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (isAudio(d)) continue;
    // A null default is parsed as empty text, since a std::string must not be built from null.
    const std::string text = d.defaultText != nullptr ? d.defaultText : "";
    // The try sits inside the loop, so a rejected default skips that pin alone and later pins are
    // still reported.
    try {
      sendPinValue(host, parsePinValue(d, static_cast<std::int32_t>(i), text));
    } catch (const UserError&) {
      // A default that is no value of the pin's type, or a type semhost cannot set: the pin
      // keeps the value the module gave it.
    }
  }
}

HostOptions hostOptions(const CheckContext& context) {
  HostOptions options;
  options.trace = context.trace;
  return options;
}

void makeForCheck(ModuleHost& host, const CheckContext& context, std::int32_t hostValue) {
  if (!host.make(context.moduleIndex, 1, hostValue)) {
    throw CheckFailure("makeModule(" + std::to_string(context.moduleIndex) + ", 1) answered null");
  }
}

std::unique_ptr<ModuleHost> startInstance(CheckContext& context, const InstanceSetup& setup) {
  HostOptions options = hostOptions(context);
  options.bufferCapacity = setup.bufferCapacity;
  options.dataDirectory = context.scratchDirectory;
  options.callWatch = setup.callWatch;
  auto host = std::make_unique<ModuleHost>(context.library, options);
  makeForCheck(*host, context);
  for (const auto& [pin, owner] : setup.sharedBuffers) host->shareBuffer(pin, owner);
  // value_or evaluates its argument even when setup names a rate, so the run's sampleRates must
  // hold at least one entry.
  const float rate = setup.sampleRate.value_or(static_cast<float>(context.sampleRates.front()));
  host->start(rate, setup.blockSize);
  reportDefaults(*host);
  return host;
}

std::vector<std::int32_t> nonEmptyBlockSizes(const CheckContext& context) {
  std::vector<std::int32_t> sizes;
  for (std::int32_t size : context.blockSizes) {
    if (size > 0) sizes.push_back(size);
  }
  return sizes;
}

std::vector<std::int32_t> audioPins(const ModuleHost& host, vornel::PinDirection direction) {
  std::vector<std::int32_t> pins;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (isAudio(d) && d.direction == static_cast<std::int32_t>(direction)) {
      pins.push_back(static_cast<std::int32_t>(i));
    }
  }
  return pins;
}

void announceStreamingInputs(ModuleHost& host) {
  for (std::int32_t pin : audioPins(host, vornel::PinDirection::Input)) {
    host.sendPinState(pin, vornel::PinState::Streaming);
  }
}

std::string quotedPinName(const ModuleHost& host, std::int32_t pin) {
  return "\"" + textOrEmpty(host.pins()[static_cast<std::size_t>(pin)].name) + "\"";
}

// Copies the bytes because reading floats through an integer pointer breaks the aliasing rules.
// The bits differ where == sees no difference: 0.0 is 0x00000000 and -0.0 is 0x80000000. `count`
// must not be negative.
std::vector<std::uint32_t> sampleBits(const float* samples, std::int32_t count) {
  std::vector<std::uint32_t> bits(static_cast<std::size_t>(count));
  std::memcpy(bits.data(), samples, bits.size() * sizeof(float));
  return bits;
}

std::string bitsText(std::uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
  return text;
}

}  // namespace semhost

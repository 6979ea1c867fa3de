/*
 * Drives a started host through a fixed script and lets the caller inspect it after each step.
 * playSession announces the inputs, runs four blocks, sends each value that sessionValues picks,
 * then runs four more blocks. An empty answer from `between` means go on; other text ends the
 * session and becomes its result. With one float pin as the only settable pin, a full session has
 * 1 + 4 + 3 + 4 = 12 steps.
 */
#include "host/commands/validate/helpers/session.h"

#include <vector>

#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

using vornel::PinDataType;

constexpr std::int32_t kBlock = 64;
constexpr int kBlocksPerRun = 4;

// The values a session gives one settable pin; none for a type it does not set.
std::vector<PinValue> sessionValues(const vornel::PinDescription& d, std::int32_t pin) {
  std::vector<PinValue> values;
  const auto add = [&](auto&& fill) {
    PinValue value;
    value.pin = pin;
    value.dataType = d.dataType;
    fill(value);
    values.push_back(value);
  };
  switch (static_cast<PinDataType>(d.dataType)) {
    case PinDataType::Float:
      for (float number : {0.0f, 1.0f, 0.5f}) add([=](PinValue& v) { v.number = number; });
      break;
    case PinDataType::Enumeration: {
      const auto choices = static_cast<std::int16_t>(choicesOf(d).size());
      // A pin with three choices is set to 0, 1 and 2 in turn; one without choices gets no value.
      for (std::int16_t c = 0; c < choices; ++c) add([=](PinValue& v) { v.choice = c; });
      break;
    }
    case PinDataType::Text: add([](PinValue& v) { v.text = "semhost-session.txt"; }); break;
    default: break;
  }
  return values;
}

std::string runBlocks(ModuleHost& host, TestSignal& signal,
                      const std::function<std::string(const std::string&)>& between) {
  const auto inputs = audioPins(host, vornel::PinDirection::Input);
  for (int block = 0; block < kBlocksPerRun; ++block) {
    // The inputs draw from one generator in pin order, so two inputs take 128 samples a block.
    for (std::int32_t pin : inputs) signal.fill(host.buffer(pin), kBlock);
    host.process(0, kBlock);
    if (std::string stop = between("a block"); !stop.empty()) return stop;
  }
  return "";
}

}  // namespace

std::string playSession(ModuleHost& host, std::uint64_t seed,
                        const std::function<std::string(const std::string& step)>& between) {
  // One signal serves both runs of blocks, so the second goes on in the random sequence where the
  // first stopped.
  TestSignal signal(seed);
  announceStreamingInputs(host);
  if (std::string stop = between("announcing the inputs"); !stop.empty()) return stop;
  if (std::string stop = runBlocks(host, signal, between); !stop.empty()) return stop;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    for (const PinValue& value : sessionValues(host.pins()[i], static_cast<std::int32_t>(i))) {
      sendPinValue(host, value);
      if (std::string stop = between("a change of " + quotedPinName(host, value.pin));
          !stop.empty()) {
        return stop;
      }
    }
  }
  return runBlocks(host, signal, between);
}

}  // namespace semhost

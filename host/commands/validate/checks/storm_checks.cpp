// A bounded random storm of commands, events, pin values and blocks on one instance: the module
// must survive it, and every block must still write exactly its own samples.
#include <climits>
#include <cmath>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/block_probe.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

using vornel::HostCommand;
using vornel::PinDataType;

int stepsAt(int strictness) { return strictness >= 3 ? 30000 : 3000; }
constexpr std::int32_t kLargestBlock = 2048;
constexpr std::int32_t kLargestOffset = 64;
constexpr std::int32_t kCapacity = kLargestBlock + kLargestOffset + 64;

class Storm {
 public:
  Storm(ModuleHost& host, std::uint64_t seed) : host_(host), probe_(host, seed), random_(seed) {}

  // Runs one random step; answers "" or what went wrong.
  std::string step() {
    switch (below(8)) {
      case 0:
      case 1:
      case 2: return probe_.run(below(kLargestOffset + 1), below(kLargestBlock + 1));
      case 3: setRandomPin(); return "";
      case 4: sendRandomPinState(); return "";
      case 5: sendRandomEvent(); return "";
      default: sendRandomCommand(); return "";
    }
  }

 private:
  std::int32_t below(std::int32_t n) { return random_.below(n); }
  std::int32_t randomPin() { return below(static_cast<std::int32_t>(host_.pins().size())); }

  // Values a user could give, kept small so that no setting asks for unbounded memory.
  float randomNumber() {
    constexpr float kValues[] = {0.0f, -0.0f, 0.5f,  1.0f,  2.0f, 3.9f,
                                 7.0f, 16.0f, 64.0f, -2.0f, NAN,  1e-40f};
    return kValues[below(sizeof kValues / sizeof kValues[0])];
  }

  void setRandomPin() {
    const std::int32_t pin = randomPin();
    const auto& d = host_.pins()[static_cast<std::size_t>(pin)];
    PinValue value;
    value.pin = pin;
    value.dataType = d.dataType;
    switch (static_cast<PinDataType>(d.dataType)) {
      case PinDataType::Float: value.number = randomNumber(); break;
      case PinDataType::Enumeration:
        value.choice =
            static_cast<std::int16_t>(below(static_cast<std::int32_t>(choicesOf(d).size()) + 1));
        break;
      case PinDataType::Text: value.text = "storm-" + std::to_string(below(3)) + ".txt"; break;
      default: return;
    }
    sendPinValue(host_, value);
  }

  // State changes name the table's filled entries.
  void sendRandomPinState() {
    const auto entries = static_cast<std::int32_t>(host_.pins().size());
    if (entries > 0) host_.sendPinState(below(entries), static_cast<vornel::PinState>(below(3)));
  }

  void sendRandomEvent() {
    vornel::HostEvent event{};
    constexpr std::int32_t kTypes[] = {2, 7, 99, -1};
    event.type = kTypes[below(4)];
    event.stamp = below(1 << 20);
    event.value = below(1 << 20) - (1 << 19);
    event.secondValue = static_cast<std::int16_t>(below(1 << 16) - (1 << 15));
    host_.sendEvent(event);
  }

  void sendRandomCommand() {
    switch (below(6)) {
      case 0: {
        constexpr float kRates[] = {8000.0f, 44100.0f, 96000.0f, 192000.0f, 44099.5f};
        host_.command(HostCommand::SetSampleRate, 0, 0, nullptr, kRates[below(5)]);
        break;
      }
      case 1: host_.command(HostCommand::SetBlockSize, 0, 1 + below(kLargestBlock)); break;
      case 2: host_.command(HostCommand::Command8, below(9) - 4); break;
      case 3: host_.command(HostCommand::Command12, below(9) - 4, below(9) - 4); break;
      case 4: host_.command(HostCommand::GetProcessDescriptor); break;
      default: host_.command(static_cast<HostCommand>(100 + below(100)), below(5), below(5)); break;
    }
  }

  ModuleHost& host_;
  BlockProbe probe_;
  SplitMix64 random_;
};

CheckResult randomStorm(CheckContext& context) {
  auto host = startInstance(context, {.blockSize = kLargestBlock, .bufferCapacity = kCapacity});
  if (host->pins().empty()) return skip("the module describes no pins");
  Storm storm(*host, context.seed);
  const int steps = stepsAt(context.strictness);
  for (int i = 0; i < steps; ++i) {
    if (std::string problem = storm.step(); !problem.empty()) {
      return fail("step " + std::to_string(i) + " of seed " + std::to_string(context.seed) + ": " +
                  problem);
    }
  }
  host->close();
  return pass(std::to_string(steps) + " random steps of seed " + std::to_string(context.seed) +
              " survived, every block clean");
}

}  // namespace

std::vector<Check> stormChecks() {
  return {{"random-storm",
           "3000 random commands, events, pin values and blocks (30000 at strictness 3) leave "
           "every block clean",
           2, &randomStorm}};
}

}  // namespace semhost

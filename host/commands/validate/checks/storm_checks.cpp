// A storm of pin values over each type's whole range, mixed with commands, events and blocks, on
// one instance: the module must survive it, and every block must still write exactly its own
// samples. Its process is held to resourceLimits (memory, CPU time and, on Linux, the size of
// each file), in --in-process runs for the check's length; its data file names are all relative
// ones without "..", so that every path the module asks for lies in the check's own folder. A
// failure names the last values set and the command line that repeats it.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/block_probe.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/commands/validate/validate_options.h"
#include "host/common/shell_word.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

using vornel::HostCommand;
using vornel::PinDataType;

int stepsAt(int strictness) { return strictness >= 3 ? 30000 : 3000; }
constexpr std::int32_t kLargestBlock = 2048;
constexpr std::int32_t kLargestOffset = 64;
constexpr std::int32_t kCapacity = kLargestBlock + kLargestOffset + 64;
constexpr std::int32_t kSweepBlock = 64;  // the block after each value of the sweep

float floatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A value a host may store in a pin, whatever its type, and its text for the reports.
struct StormValue {
  float number = 0.0f;    // Float
  std::int32_t word = 0;  // Word, Byte (low 8 bits), Enumeration (a 16-bit choice)
  std::string text = {};  // Text
};

// The edges of each type, tried in order on every pin before the random steps: floats ±0, the
// smallest and largest subnormal, 1e-30, 1e30 and their negatives, ±infinity and NaN; 32-bit
// values their ends, 0 and -1; 8-bit values all 256; enumerations every index and one past the
// last; texts empty, 299 bytes, non-ASCII and with path separators.
std::vector<StormValue> edgeValues(const vornel::PinDescription& d) {
  std::vector<StormValue> values;
  switch (static_cast<PinDataType>(d.dataType)) {
    case PinDataType::Float:
      for (std::uint32_t bits : {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x7F800000u,
                                 0xFF800000u, 0x7FC00000u}) {
        values.push_back({.number = floatFromBits(bits)});
      }
      for (float number : {1e-30f, -1e-30f, 1e30f, -1e30f}) values.push_back({.number = number});
      break;
    case PinDataType::Word:
      for (std::int32_t word : {INT32_MIN, INT32_MAX, 0, -1}) values.push_back({.word = word});
      break;
    case PinDataType::Byte:
      for (std::int32_t byte = 0; byte < 256; ++byte) values.push_back({.word = byte});
      break;
    case PinDataType::Enumeration: {
      const auto choices = static_cast<std::int32_t>(choicesOf(d).size());
      for (std::int32_t c = 0; c <= choices; ++c) values.push_back({.word = c});
      break;
    }
    case PinDataType::Text:
      for (const char* text : {"", "storm-\xC3\xA9\xE2\x82\xAC\xE6\x97\xA5.txt",
                               "storm-folder/storm.txt", "storm-folder\\storm.txt"}) {
        values.push_back({.text = text});
      }
      values.push_back({.text = std::string(295, 'x') + ".txt"});
      break;
    default: break;
  }
  return values;
}

class Storm {
 public:
  Storm(ModuleHost& host, CheckContext& context)
      : host_(host),
        context_(context),
        probe_(host, context.seed),
        random_(context.seed),
        trailFile_(std::fopen(context.trailFile.c_str(), "wb")) {}
  ~Storm() {
    if (trailFile_ != nullptr) std::fclose(trailFile_);
  }
  Storm(const Storm&) = delete;
  Storm& operator=(const Storm&) = delete;

  // Every edge value of every pin, each followed by a block; answers "" or what went wrong.
  std::string sweep() {
    step_ = "the sweep of edge values";
    for (std::size_t i = 0; i < host_.pins().size(); ++i) {
      for (const StormValue& value : edgeValues(host_.pins()[i])) {
        setPin(static_cast<std::int32_t>(i), value);
        if (std::string p = probe_.run(0, kSweepBlock); !p.empty()) return p;
      }
    }
    return "";
  }

  // Runs random step `index`; answers "" or what went wrong.
  std::string step(int index) {
    step_ = "random step " + std::to_string(index);
    writeTrail();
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

  // "in random step 7, the last values set: "Gain" = 1e+30, ...; repeat with: semhost ...".
  std::string trail() const {
    std::string values;
    for (const auto& [pin, text] : lastValues_) {
      values += (values.empty() ? "" : ", ") + quotedPinName(host_, pin) + " = " + text;
    }
    return "in " + step_ +
           ", the last values set: " + (values.empty() ? std::string("none") : values) +
           "; repeat with: semhost validate --only parameter-storm --seed " +
           std::to_string(context_.seed) + " --strictness " + std::to_string(context_.strictness) +
           " --sample-rates " + sampleRatesText({context_.sampleRates.front()}) + " --module " +
           std::to_string(context_.moduleIndex) + " " + shellWord(context_.library.path());
  }

 private:
  std::int32_t below(std::int32_t n) { return random_.below(n); }
  std::int32_t randomPin() { return below(static_cast<std::int32_t>(host_.pins().size())); }
  double uniform() { return static_cast<double>(random_.next() >> 11) * 0x1p-53; }

  // Mostly magnitudes log-uniform from 1e-30 to 1e30, either sign; now and then an edge.
  StormValue randomValue(const vornel::PinDescription& d) {
    const auto edges = edgeValues(d);
    if (edges.empty()) return {};
    switch (static_cast<PinDataType>(d.dataType)) {
      case PinDataType::Float:
        if (below(4) != 0) {
          const double magnitude = std::pow(10.0, -30.0 + 60.0 * uniform());
          return {.number = static_cast<float>(below(2) ? magnitude : -magnitude)};
        }
        break;
      case PinDataType::Word:
        if (below(2) != 0) return {.word = static_cast<std::int32_t>(random_.next())};
        break;
      default: break;
    }
    return edges[static_cast<std::size_t>(below(static_cast<std::int32_t>(edges.size())))];
  }

  static std::string valueText(const vornel::PinDescription& d, const StormValue& value) {
    switch (static_cast<PinDataType>(d.dataType)) {
      case PinDataType::Float: {
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value.number));
        return text;
      }
      case PinDataType::Text:
        if (value.text.size() > 40) return std::to_string(value.text.size()) + " bytes of text";
        return "\"" + value.text + "\"";
      default: return std::to_string(value.word);
    }
  }

  // Stores the value and reports the change, as a host does; the trail is written first, so
  // that a crash or hang in the module's reaction is named with it.
  void setPin(std::int32_t pin, const StormValue& value) {
    const auto& d = host_.pins()[static_cast<std::size_t>(pin)];
    lastValues_[pin] = valueText(d, value);
    writeTrail();
    switch (static_cast<PinDataType>(d.dataType)) {
      case PinDataType::Float: host_.setFloat(pin, value.number); break;
      case PinDataType::Enumeration:
        host_.setChoice(pin, static_cast<std::int16_t>(value.word));
        break;
      case PinDataType::Text: host_.setText(pin, value.text); break;
      case PinDataType::Word: host_.setWord(pin, value.word); break;
      case PinDataType::Byte: host_.setByte(pin, static_cast<std::uint8_t>(value.word)); break;
      default: break;
    }
  }

  // Rewrites the trail in place, padded with spaces over a longer one before it: one write per
  // step, which a crash right after it cannot lose.
  void writeTrail() {
    if (trailFile_ == nullptr) return;
    std::string text = trail();
    const std::size_t length = text.size();
    if (text.size() < trailLength_) text.append(trailLength_ - text.size(), ' ');
    trailLength_ = length;
    std::rewind(trailFile_);
    std::fwrite(text.data(), 1, text.size(), trailFile_);
    std::fflush(trailFile_);
  }

  void setRandomPin() {
    const std::int32_t pin = randomPin();
    const auto& d = host_.pins()[static_cast<std::size_t>(pin)];
    if (!edgeValues(d).empty()) setPin(pin, randomValue(d));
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
  CheckContext& context_;
  BlockProbe probe_;
  SplitMix64 random_;
  std::map<std::int32_t, std::string> lastValues_;  // pin -> the last value set, as text
  std::string step_;                                // the step running now
  std::FILE* trailFile_;                            // null when it cannot be made
  std::size_t trailLength_ = 0;                     // of the text last written, unpadded
};

CheckResult parameterStorm(CheckContext& context) {
  auto host = startInstance(context, {.blockSize = kLargestBlock, .bufferCapacity = kCapacity});
  if (host->pins().empty()) return skip("the module describes no pins");
  std::string problem, trail;
  const int steps = stepsAt(context.strictness);
  {
    Storm storm(*host, context);
    problem = storm.sweep();
    for (int i = 0; problem.empty() && i < steps; ++i) problem = storm.step(i);
    host->close();
    trail = storm.trail();
  }
  std::error_code error;
  std::filesystem::remove(context.trailFile, error);  // the check ends here, not in a crash
  if (!problem.empty()) return fail(problem + "; " + trail);
  return pass("every pin's edge values, then " + std::to_string(steps) + " random steps of seed " +
              std::to_string(context.seed) + " survived, every block clean");
}

}  // namespace

std::vector<Check> stormChecks() {
  return {{"parameter-storm",
           "every pin's edge values, then 3000 random steps (30000 at strictness 3) of values "
           "over each type's whole range, commands, events and blocks, with limited memory and "
           "CPU time (and file size on Linux), leave every block clean",
           2, &parameterStorm, "random-storm", true}};
}

}  // namespace semhost

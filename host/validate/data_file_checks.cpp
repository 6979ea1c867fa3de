// For a module with a file pin (a text pin naming its data file): what one instance saves when
// it closes, the next instance with the same file name finds again.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "host/module_info.h"
#include "host/pin_values.h"
#include "host/validate/check.h"

namespace semhost {

namespace {

namespace fs = std::filesystem;
using vornel::PinDataType;

constexpr std::int32_t kBlock = 64;
constexpr const char* kFileName = "semhost-round-trip.txt";

bool isType(const vornel::PinDescription& d, PinDataType type) {
  return d.dataType == static_cast<std::int32_t>(type);
}

std::int32_t firstPin(const std::vector<vornel::PinDescription>& pins, PinDataType type,
                      std::int32_t direction) {
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (isType(pins[i], type) && pins[i].direction == direction) return static_cast<int>(i);
  }
  return -1;
}

// The file pin gets the test's file name and the numeric parameters their defaults (which may
// give the module its storage); enumerations keep the module's own start values, so that a
// module that saves by default is not switched off by a default choice.
void setUpForFile(ModuleHost& host) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    const auto pin = static_cast<std::int32_t>(i);
    if (isType(d, PinDataType::Text)) host.setText(pin, kFileName);
    if (isType(d, PinDataType::Float) && d.defaultText != nullptr) {
      try {
        sendPinValue(host, parsePinValue(d, pin, d.defaultText));
      } catch (const std::exception&) {
        // A default that is no number: the pin keeps the module's value.
      }
    }
  }
}

// Every audio input gets 0.25, 0.5, 0.75 ... at every fourth sample and 0.0 between them: each
// step is a rising edge from exactly zero carrying a value the data file holds exactly.
void feedSteps(ModuleHost& host, std::int32_t block) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (!isType(d, PinDataType::AudioStream) || d.direction != 0) continue;
    float* buffer = host.buffer(static_cast<std::int32_t>(i));
    for (std::int32_t s = 0; s < kBlock; ++s) {
      const std::int32_t n = block * kBlock + s;
      buffer[s] = n % 4 == 1 ? 0.25f * static_cast<float>(n / 4 + 1) : 0.0f;
    }
  }
}

std::size_t filesIn(const std::string& directory) {
  std::error_code error;
  std::size_t count = 0;
  for (auto it = fs::directory_iterator(directory, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    ++count;
  }
  return count;
}

CheckResult dataFileRoundTrip(CheckContext& context) {
  const std::string directory = context.scratchDirectory + "/round-trip";
  std::error_code error;
  fs::create_directories(directory, error);
  HostOptions options;
  options.dataDirectory = directory;
  options.bufferCapacity = kBlock;
  ModuleHost saving(context.library, options);
  if (!saving.make()) return fail("makeModule(0, 1) answered null");
  saving.start(44100.0f, kBlock);
  const std::int32_t output = firstPin(saving.pins(), PinDataType::AudioStream, 1);
  if (firstPin(saving.pins(), PinDataType::Text, 0) < 0) return skip("the module has no text pin");
  if (output < 0) return skip("the module has no audio output to compare");
  setUpForFile(saving);
  for (std::int32_t block = 0; block < 8; ++block) {
    feedSteps(saving, block);
    saving.process(0, kBlock);
  }
  const float saved = saving.buffer(output)[kBlock - 1];
  saving.close();
  if (filesIn(directory) == 0) return fail("closing wrote no file into the data directory");

  ModuleHost loading(context.library, options);
  if (!loading.make()) return fail("makeModule(0, 1) answered null");
  loading.start(44100.0f, kBlock);
  setUpForFile(loading);
  for (std::size_t i = 0; i < loading.pins().size(); ++i) {
    if (isType(loading.pins()[i], PinDataType::AudioStream) && loading.pins()[i].direction == 0) {
      std::memset(loading.buffer(static_cast<std::int32_t>(i)), 0, kBlock * sizeof(float));
    }
  }
  loading.process(0, 1);
  const float loaded = loading.buffer(output)[0];
  loading.close();
  if (!(std::fabs(loaded - saved) <= 1e-6f * std::max(1.0f, std::fabs(saved)))) {
    return fail("the first instance ended with " + std::to_string(saved) +
                " on its output, the next one with the same file starts with " +
                std::to_string(loaded));
  }
  return pass("saved on close and found again by the next instance (output " +
              std::to_string(saved) + ")");
}

}  // namespace

std::vector<Check> dataFileChecks() { return {{"data file round trip", &dataFileRoundTrip}}; }

}  // namespace semhost

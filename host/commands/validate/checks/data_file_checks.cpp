// For a module that asks for the path of a file (request 16): what one instance saves at the
// path it was given when it closes, the next instance with the same file name continues from, as
// if it were the first instance going on.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/test_signal.h"
#include "host/hosting/pin_values.h"

namespace semhost {

namespace {

namespace fs = std::filesystem;
using vornel::PinDataType;
using vornel::PinDirection;

constexpr std::int32_t kBlock = 64;
constexpr std::int32_t kBlocksAfter = 4;
constexpr const char* kFileName = "semhost-round-trip.txt";

bool isType(const vornel::PinDescription& d, PinDataType type) {
  return d.dataType == static_cast<std::int32_t>(type);
}

bool hasTextPin(const ModuleHost& host) {
  for (const auto& d : host.pins()) {
    if (isType(d, PinDataType::Text)) return true;
  }
  return false;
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

// Every audio input gets a step at every fourth sample and 0.0 between them: each step is an
// edge from exactly zero carrying k/64 for a random k from -640 to 640 other than 0, a value the
// data file holds exactly. Blocks end on 0.0, so no edge is split between two instances.
std::vector<float> stepSignal(std::uint64_t seed, std::int32_t blocks) {
  SplitMix64 random(seed);
  std::vector<float> samples(static_cast<std::size_t>(blocks * kBlock), 0.0f);
  for (std::size_t n = 1; n < samples.size(); n += 4) {
    const std::int32_t k = random.below(1280) - 640;
    samples[n] = static_cast<float>(k >= 0 ? k + 1 : k) / 64.0f;
  }
  return samples;
}

// An instance started in `directory` with the file set up, its other pins as the module set
// them; null when makeModule refuses.
// Every path the host answers request 16 with goes into `paths`.
std::unique_ptr<ModuleHost> startInDirectory(CheckContext& context, const std::string& directory,
                                             std::vector<std::string>& paths) {
  std::error_code error;
  fs::create_directories(directory, error);
  HostOptions options = hostOptions(context);
  options.dataDirectory = directory;
  options.onResolvePath = [&paths](const std::string& path, bool) { paths.push_back(path); };
  options.bufferCapacity = kBlock;
  auto host = std::make_unique<ModuleHost>(context.library, options);
  makeForCheck(*host, context);
  host->start(static_cast<float>(context.sampleRates.front()), kBlock);
  setUpForFile(*host);
  return host;
}

// Runs blocks [first, last) of the signal and answers the audio outputs' samples.
std::vector<float> runBlocks(ModuleHost& host, const std::vector<float>& signal, std::int32_t first,
                             std::int32_t last) {
  const auto inputs = audioPins(host, PinDirection::Input);
  const auto outputs = audioPins(host, PinDirection::Output);
  std::vector<float> written;
  for (std::int32_t block = first; block < last; ++block) {
    for (std::int32_t pin : inputs) {
      std::memcpy(host.buffer(pin), signal.data() + block * kBlock, kBlock * sizeof(float));
    }
    host.process(0, kBlock);
    for (std::int32_t pin : outputs) {
      written.insert(written.end(), host.buffer(pin), host.buffer(pin) + kBlock);
    }
  }
  return written;
}

bool nearlyEqual(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::fabs(a - b) <= 1e-6f * std::max(1.0f, std::fabs(b));
}

std::string sampleText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// One instance runs `before` blocks and then kBlocksAfter more; another runs the same `before`
// blocks and closes, and a third with the same file runs the later blocks. The third must give
// what the first gave. Answers nothing when it did, otherwise a FAIL or, for a module that asked
// for no path or saved nothing at it, a SKIP.
std::optional<CheckResult> roundTrip(CheckContext& context, const std::string& directory,
                                     std::int32_t before, std::uint64_t seed) {
  const std::vector<float> signal = stepSignal(seed, before + kBlocksAfter);
  std::vector<std::string> paths;
  auto goingOn = startInDirectory(context, directory + "/going-on", paths);
  runBlocks(*goingOn, signal, 0, before);
  const std::vector<float> expected = runBlocks(*goingOn, signal, before, before + kBlocksAfter);
  goingOn->close();

  paths.clear();
  const std::string saved = directory + "/saved";
  auto saving = startInDirectory(context, saved, paths);
  runBlocks(*saving, signal, 0, before);
  saving->close();
  if (paths.empty())
    return skip("the module asked for no path (request 16) while it ran and closed");
  std::error_code error;
  if (!fs::exists(paths.back(), error)) {
    return skip("closing saved no file at the path the module was given, " + paths.back());
  }

  auto loading = startInDirectory(context, saved, paths);
  const std::vector<float> found = runBlocks(*loading, signal, before, before + kBlocksAfter);
  const auto outputs = audioPins(*loading, PinDirection::Output);
  loading->close();
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (nearlyEqual(found[i], expected[i])) continue;
    const std::size_t perBlock = outputs.size() * kBlock;
    const std::int32_t pin = outputs[i % perBlock / kBlock];
    return fail("after " + std::to_string(before) + " blocks saved and loaded, output " +
                quotedPinName(*loading, pin) + " sample " + std::to_string(i % kBlock) +
                " of block " + std::to_string(i / perBlock) + " after the load is " +
                sampleText(found[i]) + "; the instance that went on gave " +
                sampleText(expected[i]));
  }
  return std::nullopt;
}

CheckResult dataFileRoundTrip(CheckContext& context) {
  ModuleHost probe(context.library, hostOptions(context));
  makeForCheck(probe, context);
  probe.describePins();
  const bool textPin = hasTextPin(probe);
  const bool output = !audioPins(probe, PinDirection::Output).empty();
  probe.close();
  if (!textPin) return skip("the module has no text pin");
  if (!output) return skip("the module has no audio output to compare");
  // The longer runs save and load states of every length from 1 to 12 blocks, each its own signal.
  const int trips = context.strictness >= 3 ? 12 : 1;
  SplitMix64 seeds(context.seed);
  for (int trip = 0; trip < trips; ++trip) {
    const std::int32_t before = trips == 1 ? 8 : trip + 1;
    const std::string directory = context.scratchDirectory + "/round-trip-" + std::to_string(trip);
    if (auto ended = roundTrip(context, directory, before, seeds.next())) return *ended;
  }
  return pass(std::to_string(trips) + (trips == 1 ? " state" : " states") +
              " saved on close, continued by the next instance as by the first: " +
              std::to_string(kBlocksAfter) + " blocks alike");
}

}  // namespace

std::vector<Check> dataFileChecks() {
  return {{"data-file-round-trip",
           "for a module that asks for a path (request 16): what an instance saves there on "
           "close, the next one with the same file name continues from, as the first would have "
           "gone on (twelve states at strictness 3)",
           2, &dataFileRoundTrip}};
}

}  // namespace semhost

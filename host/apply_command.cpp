/*
 * Renders audio through a hosted module in one pass, holding the inputs and the finished traces in
 * memory. The options are checked first, then the module is loaded so that pin names in the
 * assignments can be looked up in its pin list. Sources and values parsed from the options feed
 * the render, whose length comes from --seconds or the longest sound file. Output files are
 * written last, from the finished traces, so an exception in an earlier step leaves them
 * untouched.
 */
#include "host/apply_command.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "host/formats/csv_writer.h"
#include "host/formats/svg_plot.h"
#include "host/formats/wav_writer.h"
#include "host/generators.h"
#include "host/module_host.h"
#include "host/module_info.h"
#include "host/module_library.h"
#include "host/output_file.h"
#include "host/pin_values.h"
#include "host/progress_line.h"
#include "host/render.h"
#include "host/user_error.h"
#if SEMHOST_READS_SOUND_FILES
#include "host/formats/sound_file_reader.h"
#endif

namespace semhost {

namespace {

// 1048576 samples. The block size also becomes the host's buffer capacity, so this bounds both.
constexpr std::int32_t kLargestBlock = 1 << 20;

// An audio input's source before the render length is known.
struct InputSource {
  std::int32_t pin;
  std::optional<Generator> generator;
  std::vector<float> fileSamples;  // when there is no generator
};

// Loads the whole file. A differing rate gives a note and no resampling: 48000 samples recorded at
// 48000 Hz last about 1.09 s in a 44100 Hz render.
std::vector<float> soundFileSamples(const std::string& path, double sampleRate) {
#if SEMHOST_READS_SOUND_FILES
  SoundFile sound = readSoundFile(path);
  if (sound.sampleRate != sampleRate) {
    std::fprintf(stderr,
                 "semhost: note: %s is at %g Hz; its samples are played as they stand at %g Hz\n",
                 path.c_str(), sound.sampleRate, sampleRate);
  }
  // A member of a local is not moved implicitly on return, so without the move the samples would
  // be copied.
  return std::move(sound.samples);
#else
  (void)sampleRate;
  throw UserError("\"" + path + "\" is not a generator (" + generatorSpellings() +
                  "), and this build of semhost reads no sound files: use a Linux build");
#endif
}

std::vector<InputSource> inputSources(const ApplyOptions& options,
                                      const std::vector<vornel::PinDescription>& pins) {
  std::vector<InputSource> sources;
  for (const std::string& assignment : options.audio) {
    const auto [name, source] = splitAssignment(assignment, "--audio");
    InputSource input{pinByName(pins, name, PinKind::AudioInput), parseGenerator(source), {}};
    if (!input.generator) input.fileSamples = soundFileSamples(source, options.sampleRate);
    sources.push_back(std::move(input));
  }
  return sources;
}

std::vector<PinValue> pinValues(const ApplyOptions& options,
                                const std::vector<vornel::PinDescription>& pins) {
  // Kept in the order of the --set options, because render sends them to the module in this order.
  std::vector<PinValue> values;
  for (const std::string& assignment : options.settings) {
    const auto [name, value] = splitAssignment(assignment, "--set");
    const std::int32_t pin = pinByName(pins, name, PinKind::Settable);
    values.push_back(parsePinValue(pins[pin], pin, value));
  }
  return values;
}

std::int64_t renderLength(const ApplyOptions& options, const std::vector<InputSource>& sources) {
  // Rounded to the nearest sample: 0.0001 s at 44100 Hz is 4.41, so 4 samples.
  if (options.seconds) return std::llround(*options.seconds * options.sampleRate);
  // Tells "no sound file" from "an empty sound file": an empty one gives a length of 0, while
  // generators alone leave -1 and throw.
  std::int64_t longest = -1;
  for (const auto& source : sources) {
    if (!source.generator) longest = std::max<std::int64_t>(longest, source.fileSamples.size());
  }
  if (longest < 0) {
    throw UserError("give --seconds, or an --audio input from a sound file, to set the length");
  }
  return longest;
}

void checkOptions(const ApplyOptions& options) {
  // Negated so that NaN, for which the comparison is false, is refused too; infinity passes the
  // first test and needs the second.
  if (!(options.sampleRate > 0.0) || !std::isfinite(options.sampleRate)) {
    throw UserError("--rate must be a sample rate above 0");
  }
  if (options.blockSize < 1 || options.blockSize > kLargestBlock) {
    throw UserError("--block must be from 1 to " + std::to_string(kLargestBlock));
  }
  if (options.seconds && !(*options.seconds >= 0.0 && *options.seconds < 1e6)) {
    throw UserError("--seconds must be from 0 to 1000000");
  }
  // Asked before the module is loaded, so that an existing target stops the run before anything is
  // rendered.
  refuseToOverwrite(options.outputPath, options.force);
  if (!options.plotPath.empty()) refuseToOverwrite(options.plotPath, options.force);
}

std::vector<Trace> render(ModuleLibrary& library, const ApplyOptions& options,
                          const std::vector<InputSource>& sources,
                          const std::vector<PinValue>& values, std::int64_t length) {
  HostOptions hostOptions;
  hostOptions.dataDirectory = options.dataDirectory;
  hostOptions.bufferCapacity = options.blockSize;
  ModuleHost host(library, hostOptions);
  if (!host.make()) throw UserError(options.modulePath + ": makeModule(0, 1) answered null");
  host.start(static_cast<float>(options.sampleRate), options.blockSize);
  for (const PinValue& value : values) sendPinValue(host, value);
  std::map<std::int32_t, std::vector<float>> inputs;
  for (const auto& source : sources) {
    // Generators are expanded only here because they need the length. A file's samples are copied
    // as they are, neither cut nor padded, and a pin named twice keeps its later source.
    inputs[source.pin] = source.generator ? generate(*source.generator, length, options.sampleRate)
                                          : source.fileSamples;
  }
  ProgressLine progress(length);
  auto traces = renderBlocks(host, inputs, length, options.blockSize,
                             [&](std::int64_t done) { progress.update(done); });
  host.close();
  return traces;
}

void writeOutputs(const ApplyOptions& options, const std::vector<Trace>& traces,
                  const std::string& moduleName) {
  if (options.csv) {
    writeFileAtomically(options.outputPath, csvText(traces));
  } else {
    // The WAV takes output traces only, while CSV and the plot take the inputs as well. These
    // pointers refer into traces, which must stay unchanged until the bytes are made.
    std::vector<const Trace*> outputs;
    for (const auto& trace : traces) {
      if (trace.isOutput) outputs.push_back(&trace);
    }
    writeFileAtomically(options.outputPath, floatWavBytes(outputs, options.sampleRate));
  }
  if (!options.plotPath.empty()) {
    char rate[64];
    std::snprintf(rate, sizeof rate, " at %g Hz", options.sampleRate);
    writeFileAtomically(options.plotPath, svgPlot(traces, options.sampleRate, moduleName + rate));
  }
}

}  // namespace

// The macro must be defined as a number: an undefined name counts as 0 in #if, but here it would
// not compile.
bool readsSoundFiles() { return SEMHOST_READS_SOUND_FILES != 0; }

void runApply(const ApplyOptions& options) {
  checkOptions(options);
  auto library = loadModule(options.modulePath);
  const ModuleInfo info = readModuleInfo(*library);
  const std::vector<InputSource> sources = inputSources(options, info.pins);
  const std::vector<PinValue> values = pinValues(options, info.pins);
  const std::int64_t length = renderLength(options, sources);
  const std::vector<Trace> traces = render(*library, options, sources, values, length);
  writeOutputs(options, traces, info.name);
}

}  // namespace semhost

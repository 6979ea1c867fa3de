/*
 * Renders audio through one instance of a module and writes the outputs, with the work split
 * between two processes. The parent checks the options and paths, creates the output files and
 * starts a supervised child, which loads the module, runs the blocks and fills the files. The
 * parent commits the files only when the child ends with status 0. Inside the child, each step
 * feeds the next: the pin table resolves the audio inputs, the first sound file may set the rate,
 * and the rate is needed to parse the generators and to fix the length.
 */
#include "host/commands/apply/apply_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>

#include "host/commands/apply/data_file_watch.h"
#include "host/commands/apply/outputs.h"
#include "host/commands/apply/progress_line.h"
#include "host/common/crash_guard.h"
#include "host/common/notes.h"
#include "host/common/output_file.h"
#include "host/common/strict_number.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"
#include "host/hosting/generators.h"
#include "host/hosting/module_host.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/pin_changes.h"
#include "host/hosting/pin_values.h"
#include "host/hosting/render.h"
#include "host/hosting/startup.h"
#include "host/hosting/trace_output.h"
#include "host/loading/module_library.h"
#if SEMHOST_READS_SOUND_FILES
#include "host/formats/sound_file_reader.h"
#endif

namespace semhost {

namespace {

// 1048576 samples. The block size is also the capacity of the host's pin buffers, so this bounds
// them too.
constexpr std::int32_t kLargestBlock = 1 << 20;
// 10 MHz, the highest rate checkOptions accepts. namesGenerator also parses at it, where only the
// form of the spelling counts.
constexpr double kHighestRate = 10e6;

class GeneratorInput : public InputSignal {
 public:
  GeneratorInput(const Generator& generator, std::int64_t length, double rate)
      : signal_(generator, length, rate) {}
  void fill(float* out, std::int64_t start, std::int32_t count) override {
    signal_.fill(out, start, count);
  }
  bool isConstant() const override { return signal_.isConstant(); }

 private:
  GeneratorSignal signal_;
};

#if SEMHOST_READS_SOUND_FILES
class SoundFileInput : public InputSignal {
 public:
  explicit SoundFileInput(SoundFileReader reader) : reader_(std::move(reader)) {}
  // The start position is ignored because the reader keeps its own place in the file. Blocks must
  // therefore be asked for in order from sample 0, without gaps or repeats, or the input shifts
  // against the render.
  void fill(float* out, std::int64_t, std::int32_t count) override { reader_.read(out, count); }
  // Holds even for a file of silence, since its samples are not looked at beforehand; such a pin
  // is not announced as constant.
  bool isConstant() const override { return false; }

 private:
  SoundFileReader reader_;
};
#endif

// The audio inputs named by --audio, before and after the render's rate and length are known.
struct AudioSource {
  std::int32_t pin;
  std::string spelling;
  bool isFile = false;
  std::optional<Generator> generator;   // parsed at the render's rate
  // The render plan keeps a bare pointer to this object, so the source must live until the last
  // block is rendered.
  std::unique_ptr<InputSignal> signal;  // a sound file's at first, a generator's once made
  // -1 marks a generator, which has no length of its own; a sound file without frames has 0, which
  // is a valid length.
  std::int64_t fileFrames = -1;         // for sound files: the frames they really hold
  double fileRate = 0.0;                // for sound files: the rate their header gives
};

// Whether `spelling` names a generator, well formed or not (parseGenerator says which at the
// render's rate), rather than a file.
bool namesGenerator(const std::string& spelling) {
  try {
    return parseGenerator(spelling, kHighestRate).has_value();
  } catch (const UserError&) {
    // An error means the text looks like a generator but is malformed. Answering true keeps it
    // from being opened as a file, so the user gets the parser's message from sourcesAtRate.
    return true;
  }
}

void openFileInput(AudioSource& source, const Notes& notes) {
#if SEMHOST_READS_SOUND_FILES
  // The length is what the file holds, counted by reading it through once: a header may claim
  // far more frames than there are.
  const std::int64_t held = openSoundFile(source.spelling).readToEnd();
  // Counting took the first reader to its end, so the render needs a fresh one that stands at the
  // first frame.
  SoundFileReader reader = openSoundFile(source.spelling);
  // Only a header that claims too much is reported. If it claims 1000000 frames and 48000 are
  // there, the source counts as 48000 long.
  if (reader.frames() > held) {
    notes.say(source.spelling + "'s header claims " + std::to_string(reader.frames()) +
              " frames, but it holds " + std::to_string(held) + "; it ends there");
  }
  source.fileFrames = held;
  source.fileRate = reader.sampleRate();
  source.signal = std::make_unique<SoundFileInput>(std::move(reader));
#else
  (void)notes;
  throw UserError("\"" + echoed(source.spelling) + "\" is not a generator (" +
                  generatorSpellings() +
                  "), and this build of semhost reads no sound files: use a Linux build");
#endif
}

std::string rateText(double rate) {
  char text[48];
  // Ten significant digits without trailing zeros: 44100 gives "44100" and 22050.5 gives
  // "22050.5".
  std::snprintf(text, sizeof text, "%.10g", rate);
  return text;
}

// Opens the sound files; the generators wait for the render's rate (sourcesAtRate).
std::vector<AudioSource> audioSources(const ApplyOptions& options, const PinTableView& pins,
                                      const Notes& notes) {
  std::vector<AudioSource> sources;
  std::set<std::int32_t> named;
  for (const std::string& assignment : options.audio) {
    const auto [name, spelling] = splitAssignment(assignment, "--audio");
    AudioSource source{
        pinByName(pins, name, PinKind::AudioInput), spelling, false, {}, nullptr, -1, 0.0};
    // Duplicates are found by pin number rather than by the text of the name, and before the
    // second source is opened.
    if (!named.insert(source.pin).second) throw UserError("--audio names \"" + name + "\" twice");
    source.isFile = !namesGenerator(spelling);
    if (source.isFile) openFileInput(source, notes);
    sources.push_back(std::move(source));
  }
  return sources;
}

// The render's rate: --rate, else the first sound input's, else 44100 Hz.
double renderRate(const ApplyOptions& options, const std::vector<AudioSource>& sources) {
  // A given --rate wins over the files even when it equals the default, which is why a flag is
  // tested and not the value.
  if (options.rateGiven) return options.sampleRate;
  for (const auto& source : sources) {
    if (source.isFile) return source.fileRate;
  }
  return options.sampleRate;
}

// Refuses sound inputs of another rate than the render's, and parses the generators at it.
void sourcesAtRate(std::vector<AudioSource>& sources, double rate) {
  for (auto& source : sources) {
    if (!source.isFile) {
      source.generator = parseGenerator(source.spelling, rate);
    } else if (source.fileRate != rate) {
      throw UserError(source.spelling + " is at " + rateText(source.fileRate) +
                      " Hz, the render at " + rateText(rate) + " Hz: give --rate " +
                      rateText(source.fileRate) + ", or an input at " + rateText(rate) + " Hz");
    }
  }
}

void sayShortInputs(const std::vector<AudioSource>& sources, std::int64_t length, double rate,
                    const Notes& notes) {
  for (const auto& source : sources) {
    // Without --seconds the length is that of the longest file, so only the shorter ones of
    // several are reported. At 44100 Hz, a file of 22050 frames in a render of 44100 is said to
    // hold 0.5 s.
    if (!source.isFile || source.fileFrames >= length) continue;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.6g s", static_cast<double>(source.fileFrames) / rate);
    notes.say(source.spelling + " holds " + std::to_string(source.fileFrames) + " samples (" +
              seconds + "), the render " + std::to_string(length) +
              ": its input is 0.0 after its end");
  }
}

std::int64_t renderLength(const ApplyOptions& options, const std::vector<AudioSource>& sources) {
  // --seconds decides alone: it may cut a sound file short or run past its end.
  if (options.seconds) return sampleAt(*options.seconds, options.sampleRate, "--seconds");
  // Starting at -1 tells "no sound file" from "an empty one": generators leave it at -1 and lead
  // to the error, while a file of 0 frames gives a render of length 0.
  std::int64_t longest = -1;
  for (const auto& source : sources) longest = std::max(longest, source.fileFrames);
  if (longest < 0) {
    throw UserError("give --seconds, or an --audio input from a sound file, to set the length");
  }
  return longest;
}

// Called twice: by the parent before any output file is created, and by the child once a sound
// file may have replaced the rate.
void checkOptions(const ApplyOptions& options) {
  // Written as a negated range so that NaN, for which every comparison is false, is refused as
  // well; the --seconds test below does the same.
  if (!(options.sampleRate > 0.0 && options.sampleRate <= kHighestRate)) {
    throw UserError("--rate must be a sample rate above 0 and at most 10000000 (10 MHz)");
  }
  if (!options.csv && std::floor(options.sampleRate) != options.sampleRate) {
    char rate[32];
    std::snprintf(rate, sizeof rate, "%.10g", options.sampleRate);
    throw UserError(std::string("--rate ") + rate +
                    ": a WAV file holds whole hertz; give a whole rate, or --csv");
  }
  if (options.blockSize < 1 || options.blockSize > kLargestBlock) {
    throw UserError("--block must be from 1 to " + std::to_string(kLargestBlock));
  }
  if (options.seconds && !(*options.seconds >= 0.0)) {
    throw UserError("--seconds must be 0 or more");
  }
  // With an error code the query does not throw: a path that cannot be examined counts as no
  // directory and gets the same message.
  std::error_code error;
  if (!options.dataDirectory.empty() &&
      !std::filesystem::is_directory(options.dataDirectory, error)) {
    throw UserError("--data-dir " + options.dataDirectory + " is no directory");
  }
}

void sayStartupNotes(const ModuleHost& host, const std::vector<Announcement>& announcements,
                     const std::map<std::int32_t, PinValue>& chosen, const Notes& notes) {
  for (const auto& note : startupNotes(host, announcements, chosen)) notes.say(note);
}

void saySleep(const RenderResult& result, const Notes& notes) {
  if (result.sleptBlocks == 0) return;
  notes.say("the module asked to sleep (request 10) and slept through " +
            std::to_string(result.sleptBlocks) + " of " + std::to_string(result.blocks) +
            " blocks; its outputs held their last values");
}

}  // namespace

// The macro must be defined as a number, 0 included. The #if lines would accept it undefined, but
// this expression would not compile.
bool readsSoundFiles() { return SEMHOST_READS_SOUND_FILES != 0; }

namespace {

// The files the run reads, known from the options alone: the module and the sound-file inputs.
std::vector<std::string> filesRead(const ApplyOptions& options) {
  std::vector<std::string> files = {options.modulePath};
  for (const std::string& assignment : options.audio) {
    // This runs before the module is loaded, so the pin name is not looked at yet; an unknown one
    // is refused later by audioSources.
    const std::string spelling = splitAssignment(assignment, "--audio").second;
    if (!namesGenerator(spelling)) files.push_back(spelling);
  }
  return files;
}

// An output that is the data file the module asks for (request 16) ends the run inside that
// request, before the module is given the path: it can neither load, save nor delete the file,
// and no output is put in place.
void stopIfOutputIsDataFile(const ApplyOptions& options, const std::string& dataFile) {
  for (const std::string* path : {&options.outputPath, &options.plotPath, &options.trace.path}) {
    // An empty path means that output was not asked for, and "-" is not a file name, so neither
    // can be the data file.
    if (path->empty() || *path == "-" || !sameFile(*path, dataFile)) continue;
    std::cerr << "semhost: the output " << *path << " is the module's data file " << dataFile
              << ": the run stops before the module is given its path, both as they were\n";
    // The process ends here instead of throwing, since an exception would have to pass through the
    // module's own call. Status 2 keeps runApply from committing.
    endSupervisedChild(2);
  }
}

// What the supervised child does: load the module, render into `files`, close the module.
int render(const ApplyOptions& given, OutputFiles& files) {
  const Notes notes(given.quiet);
  // Declared first and so destroyed last: the host below calls into this library until it is gone.
  auto library = loadModule(given.modulePath);
  TraceOutput trace(given.trace, files.trace ? &*files.trace : nullptr);
  // Names the phase a crash would be reported under, so each such call stands before the module
  // calls it describes.
  CrashGuard::during("while it was asked for its properties and pins");
  const ModuleInfo info =
      readModuleInfo(*library, given.module.moduleIndex, given.module.pinCount, trace.trace());
  std::vector<AudioSource> sources = audioSources(given, info.table, notes);
  // A copy, because the rate may now come from a sound file; from here on the settled options are
  // used, not the given ones.
  ApplyOptions options = given;
  options.sampleRate = renderRate(given, sources);
  checkOptions(options);
  sourcesAtRate(sources, options.sampleRate);
  const std::map<std::int32_t, PinValue> chosen =
      assignedValues(info.table, options.settings, "--set");
  const std::int64_t length = renderLength(options, sources);
  sayShortInputs(sources, length, options.sampleRate, notes);
  RenderPlan plan;
  plan.length = length;
  plan.blockSize = options.blockSize;
  plan.changes = pinChanges(options.changes, info.table, options.sampleRate, length, "the render");
  std::set<std::int32_t> constantInputs;
  for (auto& source : sources) {
    if (source.generator) {
      source.signal =
          std::make_unique<GeneratorInput>(*source.generator, length, options.sampleRate);
    }
    plan.inputs[source.pin] = source.signal.get();
    // Collected before start-up because announcePins needs to know which inputs will not change
    // during the render.
    if (source.signal->isConstant()) constantInputs.insert(source.pin);
  }
  // Audio inputs without a source carry 0.0: constant.
  for (std::size_t i = 0; i < info.table.pins().size(); ++i) {
    const auto& d = info.table.pins()[i];
    if (isAudioInput(d) && plan.inputs.count(static_cast<std::int32_t>(i)) == 0) {
      constantInputs.insert(static_cast<std::int32_t>(i));
    }
  }

  Outputs outputs(options, info, length, files);
  DataFileWatch dataFiles(notes);
  HostOptions hostOptions;
  hostOptions.pinCount = options.module.pinCount;
  hostOptions.trace = trace.trace();
  hostOptions.dataDirectory = options.dataDirectory;
  hostOptions.bufferCapacity = options.blockSize;
  // The callback refers to locals of this function, so options and dataFiles must be declared
  // before the host and outlive it.
  hostOptions.onResolvePath = [&](const std::string& path, bool fitted) {
    if (fitted) stopIfOutputIsDataFile(options, path);
    dataFiles.resolved(path, fitted);
  };
  ModuleHost host(*library, hostOptions);
  CrashGuard::during("while making the instance");
  makeForCommand(host, options.modulePath, options.module.moduleIndex);
  try {
    CrashGuard::during("while opening the instance");
    // Whole rates survive the narrowing exactly: float holds every integer up to 16777216, above
    // the 10000000 allowed.
    host.start(static_cast<float>(options.sampleRate), options.blockSize);
    CrashGuard::during("during start-up, while its pins were announced");
    const auto announcements = announcePins(host, chosen, constantInputs);
    sayStartupNotes(host, announcements, chosen, notes);
    ProgressLine progress(length);
    const RenderResult result = renderBlocks(
        host, plan,
        [&](std::int64_t first, const std::vector<const float*>& pins, std::int32_t count) {
          outputs.take(first, pins, count);
        },
        [&](std::int64_t done) { progress.update(done); });
    saySleep(result, notes);
    CrashGuard::during("while closing the instance");
    host.close();
  } catch (...) {
    // After a failure the instance is given up instead of closed in the normal way. If close
    // itself failed, the instance may already be gone, hence the test.
    if (host.alive()) host.abandon();
    throw;
  }
  // Comes after the close, so that changes the module makes to its data file while closing are
  // included.
  dataFiles.sayChanges();
  outputs.finish();
  return 0;
}

}  // namespace

int runApply(const ApplyOptions& options) {
  checkOptions(options);
  std::vector<std::string> outputPaths = {options.outputPath};
  if (!options.plotPath.empty()) outputPaths.push_back(options.plotPath);
  if (const auto traceFile = traceFilePath(options.trace)) outputPaths.push_back(*traceFile);
  checkOutputPaths(outputPaths, options.force, filesRead(options));
  // Created before the child starts, so that both processes share them: the child writes, and the
  // parent still holds them to commit.
  OutputFiles files(options);
  const int status =
      runSupervisedCommand([&] { return render(options, files); }, options.callTimeoutMs);
  if (status == 0) files.commit();
  return status;
}

}  // namespace semhost

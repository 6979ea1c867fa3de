/*
 * Streams rendered blocks into the output files without keeping the whole render. The constructor
 * writes the header, take appends each block, and finish writes the plot; commit on OutputFiles
 * then comes as a separate step.
 */
#include "host/commands/apply/outputs.h"

#include <cstdio>

#include "host/formats/csv_writer.h"
#include "host/formats/wav_writer.h"
#include "host/hosting/pin_access.h"
#include "host/hosting/trace_output.h"

namespace semhost {

namespace {

// The order of the labels matters: take uses the same index for the render's audio pins.
std::vector<TraceLabel> audioTraces(const std::vector<vornel::PinDescription>& pins) {
  std::vector<TraceLabel> traces;
  for (const auto& d : pins) {
    if (!isAudio(d)) continue;
    traces.push_back({textOrEmpty(d.name), isAudioOutput(d)});
  }
  return traces;
}

}  // namespace

OutputFiles::OutputFiles(const ApplyOptions& options) : main(options.outputPath) {
  if (!options.plotPath.empty()) plot.emplace(options.plotPath);
  if (const auto traceFile = traceFilePath(options.trace)) trace.emplace(*traceFile);
}

void OutputFiles::commit() {
  main.commit();
  if (plot) plot->commit();
  if (trace) trace->commit();
}

Outputs::Outputs(const ApplyOptions& options, const ModuleInfo& info, std::int64_t length,
                 OutputFiles& files)
    : options_(options), traces_(audioTraces(info.table.pins())), files_(files) {
  // Indexes into the audio pins. With an input, an output and another output, CSV selects 0, 1, 2
  // and WAV selects 1, 2.
  for (std::size_t i = 0; i < traces_.size(); ++i) {
    if (options.csv || traces_[i].isOutput) mainPins_.push_back(i);
  }
  if (options.csv) {
    std::vector<std::string> names;
    for (const auto& trace : traces_) names.push_back(trace.name);
    files_.main.write(csvHeader(names));
  } else {
    // The header states the length before any frame exists, so the blocks taken must add up to it.
    files_.main.write(floatWavHeader(static_cast<std::uint32_t>(mainPins_.size()),
                                     static_cast<std::uint64_t>(length),
                                     static_cast<std::uint64_t>(options.sampleRate)));
  }
  if (!options.plotPath.empty()) {
    char rate[64];
    std::snprintf(rate, sizeof rate, " at %g Hz", options.sampleRate);
    plot_.emplace(traces_, static_cast<std::uint64_t>(length), options.sampleRate,
                  info.name + rate);
  }
}

void Outputs::take(std::int64_t first, const std::vector<const float*>& pins, std::int32_t count) {
  // The two buffers are members so that their storage can be reused from block to block.
  selected_.clear();
  for (std::size_t i : mainPins_) selected_.push_back(pins[i]);
  bytes_.clear();
  if (options_.csv) {
    appendCsvRows(bytes_, first, selected_, count);
  } else {
    appendFloatFrames(bytes_, selected_, count);
  }
  files_.main.write(bytes_);
  if (plot_) {
    for (std::size_t i = 0; i < pins.size(); ++i) plot_->add(i, pins[i], count);
  }
}

void Outputs::finish() {
  // The drawing is complete only after the last block, so it is written here and not in take.
  if (plot_) files_.plot->write(plot_->svg());
  files_.main.flush();
  if (files_.plot) files_.plot->flush();
}

}  // namespace semhost

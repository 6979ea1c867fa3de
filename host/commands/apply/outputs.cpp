#include "host/commands/apply/outputs.h"

#include <cstdio>

#include "host/common/crash_guard.h"
#include "host/formats/csv_writer.h"
#include "host/formats/wav_writer.h"
#include "host/hosting/pin_access.h"

namespace semhost {

namespace {

std::vector<TraceLabel> audioTraces(const std::vector<vornel::PinDescription>& pins) {
  std::vector<TraceLabel> traces;
  for (const auto& d : pins) {
    if (!isAudio(d)) continue;
    traces.push_back({textOrEmpty(d.name), isAudioOutput(d)});
  }
  return traces;
}

}  // namespace

Outputs::Outputs(const ApplyOptions& options, const ModuleInfo& info, std::int64_t length)
    : options_(options), traces_(audioTraces(info.table.pins())), main_(options.outputPath) {
  CrashGuard::removeOnCrash(main_.writtenPath());
  for (std::size_t i = 0; i < traces_.size(); ++i) {
    if (options.csv || traces_[i].isOutput) mainPins_.push_back(i);
  }
  if (options.csv) {
    std::vector<std::string> names;
    for (const auto& trace : traces_) names.push_back(trace.name);
    main_.write(csvHeader(names));
  } else {
    main_.write(floatWavHeader(static_cast<std::uint32_t>(mainPins_.size()),
                               static_cast<std::uint64_t>(length),
                               static_cast<std::uint64_t>(options.sampleRate)));
  }
  if (!options.plotPath.empty()) {
    char rate[64];
    std::snprintf(rate, sizeof rate, " at %g Hz", options.sampleRate);
    plotFile_.emplace(options.plotPath);
    CrashGuard::removeOnCrash(plotFile_->writtenPath());
    plot_.emplace(traces_, static_cast<std::uint64_t>(length), options.sampleRate,
                  info.name + rate);
  }
}

void Outputs::take(std::int64_t first, const std::vector<const float*>& pins, std::int32_t count) {
  selected_.clear();
  for (std::size_t i : mainPins_) selected_.push_back(pins[i]);
  bytes_.clear();
  if (options_.csv) {
    appendCsvRows(bytes_, first, selected_, count);
  } else {
    appendFloatFrames(bytes_, selected_, count);
  }
  main_.write(bytes_);
  if (plot_) {
    for (std::size_t i = 0; i < pins.size(); ++i) plot_->add(i, pins[i], count);
  }
}

void Outputs::commit() {
  if (plot_) plotFile_->write(plot_->svg());
  main_.commit();
  if (plotFile_) plotFile_->commit();
}

}  // namespace semhost

#include "queue_module/queue_module.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "queue_module/data_file/file_store.h"
#include "queue_module/queue_pins.h"

namespace vornel {

namespace {

constexpr const char* kNoYes = "No,Yes";

// The whole number of slots a "Queue Length" value asks for: truncated toward zero, with NaN
// and values outside the signed 32-bit range counting as below 1 (resize makes those 1).
std::int32_t requestedLength(float value) {
  if (!(value > -2147483648.0f && value < 2147483648.0f)) return 0;
  return static_cast<std::int32_t>(value);
}

// Counters only grow; they stop at the top instead of wrapping.
std::int32_t countUp(std::int32_t& counter) {
  const std::int32_t before = counter;
  if (counter < INT32_MAX) ++counter;
  return before;
}

}  // namespace

QueueModule::QueueModule(HostCallback callback, std::int32_t hostValue) noexcept
    : ModuleBase(callback, hostValue) {}

QueueModule::~QueueModule() { std::free(slots); }

void QueueModule::open() noexcept {
  ModuleBase::open();
  installProcess(&QueueModule::processPlain);
}

void QueueModule::installProcess(ProcessRoutine routine) noexcept {
  setProcessFunction(ProcessDescriptor{routine, {0, 0, 0}});
}

void QueueModule::resetPositions() noexcept {
  readPos = 0;
  writePos = length - 1;
}

bool QueueModule::getPinProperties(std::int32_t index, PinDescription* d) noexcept {
  if (d == nullptr) return false;
  const auto in = static_cast<std::int32_t>(PinDirection::Input);
  const auto out = static_cast<std::int32_t>(PinDirection::Output);
  const auto parameter = static_cast<std::int32_t>(PinDirection::Parameter);
  const auto audio = static_cast<std::int32_t>(PinDataType::AudioStream);
  const auto enumeration = static_cast<std::int32_t>(PinDataType::Enumeration);
  switch (index) {
    case queue_pin::kInput:
      *d = {&inputBuffer,          in,         audio, "Input", "0", d->extraText,
            kPinFlagAudioInputPin, d->reserved};
      return true;
    case queue_pin::kNext:
      *d = {&nextBuffer, in, audio, "Next", "0", d->extraText, kPinFlagAudioInputPin, d->reserved};
      return true;
    case queue_pin::kFileName:
      *d = {&fileNameText,
            in,
            static_cast<std::int32_t>(PinDataType::Text),
            "File Name",
            "Vornel2Data.txt",
            "txt",
            kPinFlagFileNamePin,
            d->reserved};
      return true;
    case queue_pin::kClear:
      *d = {&clearRequest, in, enumeration, "Clear", "0", kNoYes, d->flags, d->reserved};
      return true;
    case queue_pin::kOutput:
      *d = {&outputBuffer, out, audio, "Output", nullptr, d->extraText, d->flags, d->reserved};
      return true;
    case queue_pin::kQueueLength:
      *d = {&queueLength,   parameter,  static_cast<std::int32_t>(PinDataType::Float),
            "Queue Length", "2",        d->extraText,
            d->flags,       d->reserved};
      return true;
    case queue_pin::kUseFile:
      *d = {&useFile, parameter, enumeration, "Use File?", "0", kNoYes, d->flags, d->reserved};
      return true;
    default: return false;
  }
}

bool QueueModule::resize() noexcept {
  if (length < 1) length = 1;
  // calloc both checks the byte count for overflow (lengths of 2^30 and more on 32-bit hosts)
  // and leaves the pages of a long, still empty queue untouched.
  auto* fresh =
      static_cast<SampleBits*>(std::calloc(static_cast<std::size_t>(length), sizeof(SampleBits)));
  if (fresh == nullptr) {
    length = previousLength;
    return false;
  }
  if (slots != nullptr) {
    previousLength = std::min(previousLength, length);
    std::memcpy(fresh, slots, static_cast<std::size_t>(previousLength) * sizeof(SampleBits));
    std::free(slots);
    if (writePos > length - 1) resetPositions();
  }
  slots = fresh;
  return true;
}

void QueueModule::onPinStateChange(Pin& pin) noexcept {
  switch (pin.index) {
    case queue_pin::kFileName: reactToFileName(); break;
    case queue_pin::kClear: reactToClear(); break;
    case queue_pin::kQueueLength: reactToQueueLength(); break;
    default: break;
  }
  const bool streaming = inputsAreStreaming();
  reportOutputState(streaming ? PinState::Streaming : PinState::OneOff);
  chooseProcessRoutine(streaming);
}

// The first "File Name" report is the host announcing the initial name: it never loads.
void QueueModule::reactToFileName() noexcept {
  if (countUp(fileNameChanges) > 0 && useFile == 1) resolveAndLoad();
}

void QueueModule::reactToClear() noexcept {
  if (clearRequest <= 0 || useFile != 1) return;
  deleteFile(resolvedPath);
  if (slots != nullptr) {
    for (std::int32_t i = 0; i < length; ++i) slots[i] = 0;
  }
  outputValue = 0;
  resetPositions();
}

// With "Use File?" at Yes every length change loads the file; at No every one but the first.
// A length whose slots cannot be allocated changes nothing: no reset, no load.
void QueueModule::reactToQueueLength() noexcept {
  previousLength = length;
  length = requestedLength(queueLength);
  if (!resize()) return;
  resetPositions();
  if (useFile == 1) {
    resolveAndLoad();
  } else if (countUp(lengthChanges) > 0) {
    resolveAndLoad();
  }
}

// Entries 0 to 3 are "Input", "Next", "File Name" and "Clear"; a missing entry is not streaming.
bool QueueModule::inputsAreStreaming() noexcept {
  PinTable* table = pins();
  if (table == nullptr) return false;
  for (std::int32_t i = queue_pin::kInput; i <= queue_pin::kClear; ++i) {
    const Pin* pin = table->find(i);
    if (pin != nullptr && pin->state == static_cast<std::int32_t>(PinState::Streaming)) {
      return true;
    }
  }
  return false;
}

// Tells the host the state of "Output"; without an "Output" entry there is nothing to report.
void QueueModule::reportOutputState(PinState state) noexcept {
  PinTable* table = pins();
  const Pin* output = table == nullptr ? nullptr : table->find(queue_pin::kOutput);
  if (output == nullptr) return;
  const std::intptr_t tag = callHost(HostRequest::GetStatusTag);
  callHost(HostRequest::SetPinStatus, output->index, static_cast<std::int32_t>(state),
           reinterpret_cast<void*>(tag));
}

// While no input streams the module may sleep once one block's worth of samples has passed
// since the latest change; every change starts that countdown again.
void QueueModule::chooseProcessRoutine(bool streaming) noexcept {
  if (streaming) {
    installProcess(&QueueModule::processPlain);
    return;
  }
  sleepCountdown = getBlockSize();
  installProcess(&QueueModule::processThenSleep);
}

void QueueModule::close() noexcept {
  if (slots != nullptr && useFile == 1) saveDataFile();
}

}  // namespace vornel

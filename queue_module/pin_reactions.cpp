#include <cstdint>

#include "queue_module/data_file/file_store.h"
#include "queue_module/queue_module.h"

namespace vornel {

namespace {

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

void QueueModule::onPinStateChange(Pin& pin) noexcept {
  switch (pin.index) {
    case kFileNamePin: reactToFileName(); break;
    case kClearPin: reactToClear(); break;
    case kQueueLengthPin: reactToQueueLength(); break;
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
  for (std::int32_t i = kInputPin; i <= kClearPin; ++i) {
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
  const Pin* output = table == nullptr ? nullptr : table->find(kOutputPin);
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

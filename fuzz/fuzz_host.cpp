/*
 * Plays the host for one module instance and stops the run as soon as the module breaks the
 * protocol between them. Calls go out through the record's dispatch, event and process entries;
 * the module's own requests come back through the static callback, which finds the host by
 * activeHost and lets answer check and serve them. The order is make, then describePins, then
 * connect or the setters, and close at the end. After a call that leaves the record alive,
 * checkRecord tests the state that must always hold.
 */
#include "fuzz/fuzz_host.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "abi/host_command.h"
#include "abi/host_request.h"
#include "fuzz/fuzz_check.h"
#include "host/hosting/pin_access.h"
#include "library/exports.h"

namespace fuzz {

using semhost::storeInVariable;
using vornel::HostRequest;
using vornel::QueueModule;
using vornel::QueueModuleProbe;
namespace queue_pin = vornel::queue_pin;

namespace {

// The callback is a plain function without a host argument, so it reaches the host through this
// pointer. One host may live at a time: a second would take over the pointer, and requests from
// the first one's module would then fail.
FuzzHost* activeHost = nullptr;

// Bits the host leaves in "Output" outside the block it asks for; the module must not touch them.
constexpr std::uint32_t kUntouched = 0x7FBADBADu;

// The tag last handed out and the request last answered, kept so that a status can be matched with
// the tag request just before it.
std::intptr_t lastTag = 0;
std::int32_t lastRequest = -1;
void* routineCalledWith = nullptr;

void SEM_CALL hostRoutine(void* instance) { routineCalledWith = instance; }

std::uint32_t bitsOf(float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

}  // namespace

FuzzHost::FuzzHost() : buffers_(kPins, std::vector<float>(kBufferSamples, 0.0f)) {
  activeHost = this;
  // Forgets the last request of an earlier host, so that its tag request cannot vouch for a status
  // sent to this one.
  lastRequest = -1;
}

FuzzHost::~FuzzHost() {
  // Closing comes before activeHost is cleared, because the module may still send requests while
  // it closes.
  if (alive()) close();
  activeHost = nullptr;
}

QueueModule& FuzzHost::module() const {
  // The instance pointer is read back as a ModuleBase first and then cast down, which keeps the
  // address right even if the base does not sit at the start of QueueModule.
  return *static_cast<QueueModule*>(static_cast<vornel::ModuleBase*>(record_->instance));
}

void FuzzHost::make(std::int32_t index, std::int32_t kind, std::int32_t hostValue) {
  hostValue_ = hostValue;
  // The descriptions hold variable addresses obtained from an instance, so they are dropped with
  // it; until describePins runs again the setters send their events without storing a value.
  pins_.clear();
  // record_ is set only once makeModule returns, so a request that names the new record during
  // construction fails the check in callback.
  record_ = makeModule(index, kind, &FuzzHost::callback, hostValue);
  check((record_ != nullptr) == (index == 0 && kind == 1), "makeModule makes only index 0 kind 1");
  if (record_ == nullptr) return;
  check(record_->reserved0 == 0, "record reserved word 0");
  for (std::int32_t word : record_->reserved) check(word == 0, "record reserved words 0");
  checkRecord();
}

std::intptr_t FuzzHost::command(std::int32_t command, std::int32_t index, std::int32_t value,
                                void* pointer, float opt) {
  const std::intptr_t result = record_->dispatch(record_, command, index, value, pointer, opt);
  switch (static_cast<vornel::HostCommand>(command)) {
    case vornel::HostCommand::Close:
      check(result == 1, "close answers 1");
      // The record is gone after a close, so this case returns before checkRecord could read it.
      record_ = nullptr;
      return result;
    case vornel::HostCommand::GetPinProperties:
      check(result == (pointer != nullptr && index >= 0 && index < kPins ? 1 : 0),
            "pin descriptions 0 to 6 only");
      break;
    case vornel::HostCommand::GetProcessDescriptor: {
      // The answer to this command is an address carried in the integer result.
      const auto* answer = reinterpret_cast<const vornel::ProcessDescriptorAnswer*>(result);
      check(answer != nullptr && answer->first == 1 && answer->second == 16 &&
                answer->descriptor == &module().processDescriptor() && answer->last == 0,
            "command 13 answers 1, 16, this instance's descriptor, 0");
      break;
    }
    default: check(result == 0, "other commands answer 0");
  }
  checkRecord();
  return result;
}

void FuzzHost::describePins() {
  pins_.clear();
  for (std::int32_t i = 0; i < kPins; ++i) {
    vornel::PinDescription d{};
    command(static_cast<std::int32_t>(vornel::HostCommand::GetPinProperties), i, 0, &d, 0.0f);
    check(d.variable != nullptr && d.name != nullptr, "every pin names its variable and name");
    // Pushed in index order, so that pins_[pin] is the description of that pin.
    pins_.push_back(d);
  }
}

void FuzzHost::connect(bool withBuffers) {
  semhost::connectPins(
      pins_, [&](std::int32_t pin) { return withBuffers ? buffer(pin) : nullptr; },
      [&](std::int32_t) { return fileName_.c_str(); });
}

void FuzzHost::close() {
  command(static_cast<std::int32_t>(vornel::HostCommand::Close), 0, 0, nullptr, 0.0f);
}

void FuzzHost::sendEvent(vornel::HostEvent event) {
  const bool callsRoutine =
      event.type == static_cast<std::int32_t>(vornel::HostEventType::RoutineCall) &&
      event.routine != nullptr;
  // The event's routine pointer may be any value, so a non-null one is replaced by a routine of
  // the host's own before the module calls it. `event` is a copy, so the caller's stays as it was.
  if (callsRoutine) event.routine = &hostRoutine;
  // Cleared first, so that a call made for an earlier event cannot satisfy the check below.
  routineCalledWith = nullptr;
  record_->event(record_->instance, &event);
  if (callsRoutine) check(routineCalledWith == record_->instance, "routine called on the instance");
  checkRecord();
}

void FuzzHost::setQueueLength(float value, std::int32_t state) {
  if (!pins_.empty()) storeInVariable(pins_[queue_pin::kQueueLength], value);
  sendEvent(semhost::pinStateEvent(queue_pin::kQueueLength, state));
}

void FuzzHost::setChoice(std::int32_t pin, std::int16_t choice, std::int32_t state) {
  if (!pins_.empty()) storeInVariable(pins_[pin], choice);
  sendEvent(semhost::pinStateEvent(pin, state));
}

void FuzzHost::setFileName(std::string text, std::int32_t state) {
  fileName_ = std::move(text);
  // Taken after the move, since the assignment can change where the text lies. The pin's variable
  // holds only this address; fileName_ owns the characters and must outlive its use.
  const char* address = fileName_.c_str();
  if (!pins_.empty()) storeInVariable(pins_[queue_pin::kFileName], address);
  sendEvent(semhost::pinStateEvent(queue_pin::kFileName, state));
}

void FuzzHost::process(std::int32_t offset, std::int32_t count) {
  // Subtracting the offset instead of adding the count keeps the test from overflowing. A count of
  // zero or less passes, and then no sample may be written.
  check(offset >= 0 && offset <= kBufferSamples && count <= kBufferSamples - offset,
        "the fuzz host asks only for blocks inside its buffers");
  std::vector<float>& output = buffers_[queue_pin::kOutput];
  // The whole buffer is refilled before each block, so that a write outside the block shows up, as
  // do samples left from the previous one.
  std::fill(output.begin(), output.end(), std::bit_cast<float>(kUntouched));
  record_->process(record_->instance, offset, count);
  checkOutputBlock(offset, count);
  checkRecord();
}

void FuzzHost::checkOutputBlock(std::int32_t offset, std::int32_t count) const {
  const QueueModuleProbe q = probe();
  const std::vector<float>& output = buffers_[queue_pin::kOutput];
  // With a buffer missing, or with the empty routine in place, the block counts as not run and the
  // whole buffer must keep its fill.
  const bool connected =
      q.inputBuffer() != nullptr && q.nextBuffer() != nullptr && q.outputBuffer() == output.data();
  const bool runs = module().processDescriptor().routine != &vornel::ModuleBase::emptyProcess;
  for (std::int32_t i = 0; i < kBufferSamples; ++i) {
    const bool inBlock = connected && runs && i >= offset && i < offset + count;
    // Compared as bits, because the fill is a NaN and would not equal itself as a float. With
    // offset 4 and count 3, only samples 4, 5 and 6 may differ.
    if (!inBlock) check(bitsOf(output[i]) == kUntouched, "Output written only inside the block");
  }
  if (connected && runs && count > 0) {
    check(bitsOf(output[offset + count - 1]) == q.outputValue(),
          "the block's last Output sample is the front value");
  }
}

void FuzzHost::checkRecord() const {
  check(record_->magic == 0x5345504C && record_->version == 1, "record magic and version");
  check(record_->hostValue == hostValue_, "record keeps the host value");
  const QueueModule& q = module();
  check(record_->process != nullptr && record_->process == q.processDescriptor().routine,
        "process entry is the descriptor's routine");
  for (std::int32_t word : q.processDescriptor().words) check(word == 0, "descriptor words 0");
  const QueueModuleProbe state = probe();
  checkPositions(state);
  check(std::memchr(state.resolvedPath(), '\0', vornel::kResolvedPathSize) != nullptr,
        "the resolved path stays terminated");
}

std::intptr_t SEM_CALL FuzzHost::callback(vornel::HostRecord* record, std::int32_t request,
                                          std::int32_t index, std::int32_t value, void* pointer,
                                          float opt) {
  check(activeHost != nullptr && record == activeHost->record_, "requests name the live record");
  check(opt == 0.0f, "no request uses opt");
  const std::intptr_t result = activeHost->answer(request, index, value, pointer);
  // Stored after answer returns, so that answer still sees the request before this one.
  lastRequest = request;
  return result;
}

std::intptr_t FuzzHost::answer(std::int32_t request, std::int32_t index, std::int32_t value,
                               void* pointer) {
  const QueueModuleProbe q = probe();
  switch (static_cast<HostRequest>(request)) {
    case HostRequest::SetPinStatus:
      // A tag request has to come directly before each status; any other request in between fails
      // here.
      check(lastRequest == static_cast<std::int32_t>(HostRequest::GetStatusTag),
            "status follows its tag request");
      check(index == queue_pin::kOutput && (value == 1 || value == 2),
            "status names Output with state 1 or 2");
      check(pointer == reinterpret_cast<void*>(lastTag), "status carries the tag unchanged");
      return 0;
    case HostRequest::GetStatusTag:
      check(index == 0 && value == 0 && pointer == nullptr, "tag request arguments 0");
      lastTag = statusTag;
      return statusTag;
    case HostRequest::GetPinBuffer:
      check(index >= 0 && index < pinCount && value == 0 && pointer == nullptr,
            "buffers asked only for table entries");
      // pinCount limits what the module may ask for, but only the first kPins entries have
      // buffers; an index beyond them gets 0.
      return answersPinBuffers && index < kPins ? reinterpret_cast<std::intptr_t>(buffer(index))
                                                : 0;
    case HostRequest::Suspend:
      check(index == 0 && value == 0 && pointer == nullptr, "suspend arguments 0");
      // The entry must still be processThenSleep at this point, so the module has to ask before it
      // switches to another routine.
      check(record_->process == &QueueModule::processThenSleep && q.sleepCountdown() <= 0,
            "suspend only from processThenSleep after the countdown");
      return 0;
    case HostRequest::GetPinCount:
      check(index == 0 && value == 0 && pointer == nullptr, "pin count arguments 0");
      return pinCount;
    case HostRequest::ResolvePath: {
      check(index == queue_pin::kFileName && value == vornel::kResolvedPathSize &&
                pointer == q.resolvedPath(),
            "path request names pin 2 and the module's 300-byte buffer");
      if (!resolvesPaths) return 0;
      // A path of 300 bytes or more fills the whole buffer, leaving no room for the terminator.
      const std::size_t n = std::min(path.size(), std::size_t{vornel::kResolvedPathSize});
      // checkRecord looks for a zero byte in this buffer after the call, so an answer that fills
      // it makes the module end the path itself. A path of 299 bytes still gets its terminator, at
      // index 299.
      std::memcpy(pointer, path.data(), n);
      if (n < std::size_t{vornel::kResolvedPathSize}) static_cast<char*>(pointer)[n] = '\0';
      return 1;
    }
    case HostRequest::ProcessChanged:
      check(index == 0 && value == 0 && pointer == nullptr, "process-changed arguments 0");
      check(record_->process == module().processDescriptor().routine,
            "entry updated before the notice");
      return 0;
  }
  // Each case above returns, so only a request number outside the enum's cases gets here.
  check(false, "only the seven known requests");
  return 0;
}

}  // namespace fuzz

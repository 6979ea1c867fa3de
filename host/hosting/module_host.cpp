/*
 * Plays the host for a module instance: commands, events and blocks go out through the function
 * pointers in the module's record, and requests come back through one static callback that finds
 * the ModuleHost by that record. Outgoing calls run inside `watched`, which informs the crash
 * guard and the optional watch, while the lambda given to it does the tracing. make comes first;
 * start then reads the pin table before connecting, because buffers and texts are kept by table
 * index. Closing or abandoning drops the record, after which liveRecord throws instead of letting
 * a call through.
 */
#include "host/hosting/module_host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "host/hosting/allocation_count.h"

#include "host/common/crash_guard.h"
#include "host/common/user_error.h"
#include "host/hosting/pin_access.h"

namespace semhost {

using vornel::HostCommand;
using vornel::HostRequest;

namespace {

// Which host answers for which record. Filled while makeModule runs too, so that a module that
// asks the host from its constructor is answered by the host that is making it.
std::map<vornel::HostRecord*, ModuleHost*>& hostsByRecord() {
  static std::map<vornel::HostRecord*, ModuleHost*> hosts;
  return hosts;
}
// Set by make until makeModule returns, the span in which the module can call back with a record
// that is not in the map yet.
ModuleHost* hostBeingMade = nullptr;

}  // namespace

namespace {

// Tells the crash guard that a call into the module runs, for as long as one lives, so that the
// supervisor times each call on its own and names the one that did not return.
class CallInModule {
 public:
  // A scoped object, so the guard is told of the end also when the call leaves by an exception.
  CallInModule(const char* call, const char* detail) { CrashGuard::intoModule(call, detail); }
  ~CallInModule() { CrashGuard::outOfModule(); }
  CallInModule(const CallInModule&) = delete;
  CallInModule& operator=(const CallInModule&) = delete;
};

}  // namespace

template <typename Call>
auto ModuleHost::watched(const Call& call, const char* name, std::int32_t number,
                         const char* detail) {
  char named[32];  // formatted, not allocated: the module's allocation calls are counted
  if (number < 0) {
    std::snprintf(named, sizeof named, "%s", name);
  } else {
    std::snprintf(named, sizeof named, "%s %d", name, static_cast<int>(number));
  }
  const CallInModule inModule(named, detail);
  CallWatch* watch = options_.callWatch;
  if (watch == nullptr) return call();
  // The crash guard's span includes the watch: inModule lives from before this line until the
  // function returns.
  watch->before(*this);
  // The result is held while the watch looks, so `call` must return a value; process and sendEvent
  // return a dummy 0 for this reason.
  const auto result = call();
  watch->after(*this, named);
  return result;
}

ModuleHost::ModuleHost(ModuleLibrary& library, HostOptions options)
    : library_(library), options_(std::move(options)), table_({}, options_.pinCount) {}

// Closing goes through command, so the trace and the watch in the options must outlive this host
// if the instance is still open.
ModuleHost::~ModuleHost() {
  if (alive()) close();
}

bool ModuleHost::make(std::int32_t index, std::int32_t kind, std::int32_t hostValue) {
  hostBeingMade = this;
  return watched(
      [&] {
        if (options_.trace != nullptr) options_.trace->begin();
        record_ = library_.makeModule(index, kind, &ModuleHost::callback, hostValue);
        if (options_.trace != nullptr) {
          options_.trace->exportCall("makeModule", index, kind,
                                     reinterpret_cast<std::intptr_t>(record_));
        }
        hostBeingMade = nullptr;
        // From here on requests find this host by record. A null record is not entered, which
        // leaves the host not alive and its destructor with nothing to close.
        if (record_ != nullptr) hostsByRecord()[record_] = this;
        return record_ != nullptr;
      },
      "makeModule");
}

// command, process and sendEvent pass through here before anything else, so a call after close
// throws without leaving a mark in the host.
vornel::HostRecord& ModuleHost::liveRecord() const {
  if (record_ == nullptr) {
    throw std::logic_error("ModuleHost: the instance is closed (or was never made); make another");
  }
  return *record_;
}

std::intptr_t ModuleHost::command(HostCommand command, std::int32_t index, std::int32_t value,
                                  void* pointer, float opt) {
  vornel::HostRecord& record = liveRecord();
  const auto code = static_cast<std::int32_t>(command);
  char detail[48];
  std::snprintf(detail, sizeof detail, "index %d, value %d", static_cast<int>(index),
                static_cast<int>(value));
  return watched(
      [&] {
        if (options_.trace != nullptr) options_.trace->begin();
        const std::intptr_t result = record.dispatch(&record, code, index, value, pointer, opt);
        if (options_.trace != nullptr) {
          options_.trace->command(code, index, value, pointer, opt, result);
        }
        // Forgotten after the dispatch, so requests made while closing still find this host, but
        // inside the watched call, so the watch's `after` already sees a null record. `record`
        // must not be touched past this point.
        if (command == HostCommand::Close) forget();  // the record went with the instance
        return result;
      },
      "command", code, detail);
}

const std::vector<vornel::PinDescription>& ModuleHost::describePins() {
  std::vector<vornel::PinDescription> descriptions;
  for (std::int32_t i = 0;; ++i) {
    // Zeroed for each index, so a field the module leaves alone reads as zero and not as the
    // previous pin's value.
    vornel::PinDescription d{};
    if (command(HostCommand::GetPinProperties, i, 0, &d) == 0) break;
    descriptions.push_back(d);
  }
  // Replaced only once the loop is done: a GetPinCount asked while describing is answered from the
  // earlier table.
  table_ = PinTableView(std::move(descriptions), options_.pinCount);
  return table_.pins();
}

void ModuleHost::connect() {
  connectPins(
      table_.pins(), [this](std::int32_t pin) { return buffer(pin); },
      [this](std::int32_t pin) {
        // The module receives the address of the host's own copy, which stays put when other pins
        // are added because map nodes do not move. Connecting again puts every text pin back to
        // its default; a null default becomes "".
        const char* initial = table_.pins()[pin].defaultText;
        texts_[pin] = initial != nullptr ? initial : "";
        return texts_[pin].c_str();
      });
}

void ModuleHost::start(float sampleRate, std::int32_t blockSize) {
  describePins();
  connect();
  command(HostCommand::SetSampleRate, 0, 0, nullptr, sampleRate);
  command(HostCommand::SetBlockSize, 0, blockSize);
  // Open comes last, so that the module's open already finds its buffers, texts, sample rate and
  // block size in place.
  command(HostCommand::Open);
}

std::intptr_t ModuleHost::close() { return command(HostCommand::Close); }

void ModuleHost::abandon() {
  // The instance lives on, unreachable by the host, until the process ends: kept here so that a
  // leak checker sees memory that is held on purpose.
  static auto* abandoned = new std::vector<vornel::HostRecord*>;  // never destroyed
  // The null test makes a second abandon harmless. Afterwards alive() is false, so the destructor
  // sends no Close.
  if (record_ != nullptr) abandoned->push_back(record_);
  forget();
}

void ModuleHost::forget() {
  // Must precede the reset, as record_ is the key. A stale entry could also misdirect requests: if
  // a new record got the same address, its constructor's requests would reach this host instead of
  // the one making it.
  hostsByRecord().erase(record_);
  record_ = nullptr;
}

// The caller keeps two rules: to make no call while asleep() is true, and to keep offset + count
// within bufferCapacity. With 8192 samples, offset 8000 leaves room for 192.
void ModuleHost::process(std::int32_t offset, std::int32_t count) {
  vornel::HostRecord& record = liveRecord();
  char detail[48];
  std::snprintf(detail, sizeof detail, "%d samples at offset %d", static_cast<int>(count),
                static_cast<int>(offset));
  watched(
      [&] {
        if (options_.trace != nullptr) options_.trace->begin();
        record.process(record.instance, offset, count);
        if (options_.trace != nullptr) options_.trace->process(offset, count);
        return 0;
      },
      "the process entry", -1, detail);
}

void ModuleHost::sendEvent(const vornel::HostEvent& event) {
  vornel::HostRecord& record = liveRecord();
  events_.push_back(event);
  // Cleared before the call, so that a Suspend the module sends from inside its event entry still
  // holds afterwards.
  asleep_ = false;
  // The entry takes a pointer it could write through; the copy keeps such changes out of the trace
  // and of events_.
  vornel::HostEvent copy = event;
  watched(
      [&] {
        if (options_.trace != nullptr) options_.trace->begin();
        record.event(record.instance, &copy);
        if (options_.trace != nullptr) options_.trace->event(event);
        return 0;
      },
      "the event entry");
}

void ModuleHost::sendPinState(std::int32_t pin, vornel::PinState state) {
  sendEvent(pinStateEvent(pin, static_cast<std::int32_t>(state)));
}

bool ModuleHost::inTable(std::int32_t pin) const {
  return pin >= 0 && static_cast<std::size_t>(pin) < table_.pins().size();
}

template <typename Value>
void ModuleHost::store(std::int32_t pin, const Value& value) {
  // The variable is written before the event goes out, so a module that reads it while handling
  // the event sees the new value. A pin outside the table stores nothing, yet its event is still
  // sent.
  if (inTable(pin)) storeInVariable(table_.pins()[pin], value);
  sendPinState(pin, vornel::PinState::OneOff);
}

// The parameter type of each setter fixes the Value that store is built for: setChoice hands over
// 16 bits, setWord 32.
void ModuleHost::setFloat(std::int32_t pin, float value) { store(pin, value); }
void ModuleHost::setChoice(std::int32_t pin, std::int16_t choice) { store(pin, choice); }
void ModuleHost::setWord(std::int32_t pin, std::int32_t value) { store(pin, value); }
void ModuleHost::setByte(std::int32_t pin, std::uint8_t value) { store(pin, value); }

void ModuleHost::setText(std::int32_t pin, const std::string& text) {
  texts_[pin] = text;
  // Taken after the assignment, which may move the characters. The module's variable can hold the
  // old address until store rewrites it, and no module code runs in between.
  const char* address = texts_[pin].c_str();
  store(pin, address);
}

float* ModuleHost::buffer(std::int32_t pin) {
  const auto owner = bufferOwners_.find(pin);
  // Sharing is followed for one step only: with 3 sharing 2 and 2 sharing 1, pin 3 uses the
  // samples kept under 2, while pin 2 uses those under 1.
  auto& samples = buffers_[owner != bufferOwners_.end() ? owner->second : pin];
  // Filled with silence on first use and not resized later, so an address already given to the
  // module stays valid; a later change of bufferCapacity affects only buffers not yet created.
  if (samples.empty()) samples.assign(static_cast<std::size_t>(options_.bufferCapacity), 0.0f);
  return samples.data();
}

void ModuleHost::shareBuffer(std::int32_t pin, std::int32_t owner) { bufferOwners_[pin] = owner; }

std::size_t ModuleHost::countRequests(HostRequest request) const {
  return static_cast<std::size_t>(
      std::count_if(requests_.begin(), requests_.end(), [request](const RequestRecord& r) {
        return r.request == static_cast<std::int32_t>(request);
      }));
}

std::string ModuleHost::resolvedDataPath(std::int32_t pin) const {
  const auto text = texts_.find(pin);
  const std::string name = text != texts_.end() ? text->second : "";
  const std::string& directory = options_.dataDirectory;
  const std::filesystem::path named(name);
  // has_root_directory catches a Windows name like \a.txt, which starts at a root but is not
  // absolute without a drive.
  if (directory.empty() || named.is_absolute() || named.has_root_directory()) return name;
  const char last = directory.back();
  // Both "data" and "data/" give "data/a.txt". A closing backslash counts only where it is the
  // platform's separator; elsewhere it is an ordinary character of a name.
  const bool separated =
      last == '/' || (last == '\\' && std::filesystem::path::preferred_separator == '\\');
  return directory + (separated ? "" : "/") + name;
}

std::intptr_t ModuleHost::pinBuffer(std::int32_t pin) {
  // Only the table's audio entries have a buffer: a spare index gets none of another pin's.
  if (!inTable(pin) || !isAudio(table_.pins()[pin])) return 0;
  return reinterpret_cast<std::intptr_t>(buffer(pin));
}

std::intptr_t ModuleHost::resolvePath(std::int32_t pin, std::int32_t size, void* buffer) {
  // Without at least one byte there is no room even for the terminator of an empty answer.
  if (buffer == nullptr || size < 1) return 0;
  const std::string path = resolvedDataPath(pin);
  // Strictly less, because size includes the terminator: a path of 10 characters needs a size of
  // 11.
  const bool fits = path.size() < static_cast<std::size_t>(size);
  if (options_.onResolvePath) options_.onResolvePath(path, fits);
  // A path that does not fit is never shortened: a shorter path would name another file.
  auto* text = static_cast<char*>(buffer);
  if (!fits) {
    text[0] = '\0';
    return 0;
  }
  std::memcpy(text, path.c_str(), path.size() + 1);
  return 1;
}

std::intptr_t SEM_CALL ModuleHost::callback(vornel::HostRecord* record, std::int32_t request,
                                            std::int32_t index, std::int32_t value, void* pointer,
                                            float opt) {
  auto found = hostsByRecord().find(record);
  // An unknown record is taken to belong to the instance being made; when none is, the answer is
  // 0.
  ModuleHost* host = found != hostsByRecord().end() ? found->second : hostBeingMade;
  if (host == nullptr) return 0;
  // What semhost allocates to answer is not the module's allocation.
  PauseAllocationCount pause;
  // Recorded before it is answered, so requests_ keeps the order of arrival. opt is only recorded
  // and traced; no answer depends on it.
  host->requests_.push_back({request, index, value, reinterpret_cast<std::intptr_t>(pointer), opt});
  const std::intptr_t answer = host->answer(request, index, value, pointer);
  if (Trace* trace = host->options_.trace) {
    // The pointer is read as text only after a successful ResolvePath, when resolvePath has just
    // written a terminated string there.
    const bool resolved = request == static_cast<std::int32_t>(HostRequest::ResolvePath) &&
                          answer != 0 && pointer != nullptr;
    trace->request(request, index, value, pointer, opt, answer,
                   resolved ? std::string(static_cast<const char*>(pointer)) : "");
  }
  return answer;
}

std::intptr_t ModuleHost::answer(std::int32_t request, std::int32_t index, std::int32_t value,
                                 void* pointer) {
  switch (static_cast<HostRequest>(request)) {
    case HostRequest::GetPinCount: return table_.pinCount();
    case HostRequest::GetPinBuffer: return pinBuffer(index);
    case HostRequest::GetStatusTag: return options_.statusTag;
    // For this request index names the pin, value is the size of the module's buffer and pointer
    // is the buffer.
    case HostRequest::ResolvePath: return resolvePath(index, value, pointer);
    // Only raises the flag that asleep() reports; the next sendEvent lowers it.
    case HostRequest::Suspend: asleep_ = true; return 0;
    case HostRequest::SetPinStatus:
    case HostRequest::ProcessChanged: return 0;
  }
  // A request number outside the enum gets 0, like those the host merely takes note of.
  return 0;
}

void makeForCommand(ModuleHost& host, const std::string& modulePath, std::int32_t moduleIndex) {
  // make runs with its default kind 1, which the message spells out: index 2 reads "makeModule(2,
  // 1) answered null".
  if (!host.make(moduleIndex)) {
    throw UserError(modulePath + ": makeModule(" + std::to_string(moduleIndex) +
                    ", 1) answered null");
  }
}

}  // namespace semhost

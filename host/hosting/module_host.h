#pragma once

// semhost, host/hosting/: one instance played as the host plays it. module_host holds the host
// record and answers the callback; pin_table_view numbers the pins by the module's pin table;
// trace records every call; pin_access the rules for a module's pins; module_info and
// pin_names its description; pin_values the values users give pins; generators the signals that
// feed audio inputs; startup announces the pins after open as the host does; render runs the
// blocks and splits one where a change falls; allocation_count counts a module's allocation calls.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "abi/host_command.h"
#include "abi/host_event.h"
#include "abi/host_request.h"
#include "abi/pin_description.h"
#include "abi/pin_state.h"
#include "host/hosting/pin_table_view.h"
#include "host/hosting/trace.h"
#include "host/loading/module_library.h"

namespace semhost {

// One request a module sent to its host, as received.
struct RequestRecord {
  std::int32_t request;
  std::int32_t index;
  std::int32_t value;
  std::intptr_t pointer;
  float opt;
};

class ModuleHost;

// Told of every call this host makes into the module (makeModule, the dispatcher, the process and
// event entries), just before it and just after it, for checks of what a call leaves behind.
// `call` names it: "makeModule", "command N", "the process entry", "the event entry". After
// command 1 the host holds no record any more.
class CallWatch {
 public:
  virtual void before(const ModuleHost& host) = 0;
  virtual void after(const ModuleHost& host, const std::string& call) = 0;

 protected:
  ~CallWatch() = default;
};

// How the host answers the module's requests.
struct HostOptions {
  // Answer to GetPinCount; unset means the number of table entries the descriptions fill.
  std::optional<std::int32_t> pinCount;
  // Answer to GetStatusTag.
  std::intptr_t statusTag = 0x5747;
  // ResolvePath answers with the named pin's text: a relative name inside this directory ("" =
  // the current one), an absolute name as it stands.
  std::string dataDirectory;
  // Samples in every pin buffer the host owns; blocks must fit inside.
  std::int32_t bufferCapacity = 8192;
  // Told of every ResolvePath answer: the path, and whether it fitted the module's buffer (when
  // it does not, the module is answered 0 and an empty path).
  std::function<void(const std::string& path, bool fitted)> onResolvePath;
  // Told of every call between semhost and the instance; none when null.
  Trace* trace = nullptr;
  // Not owned; null: no watch.
  CallWatch* callWatch = nullptr;
};

// Plays the host's side for one instance of a module: creates it, answers and records its
// requests, owns its pin buffers and pin values, sends commands and events, and runs blocks
// through the process entry that the HostRecord holds at that moment. Pins are numbered by the
// module's pin table (see PinTableView): `pin` below is always a table index. Once the instance
// is closed (or abandoned) every call that would reach it throws std::logic_error.
class ModuleHost {
 public:
  explicit ModuleHost(ModuleLibrary& library, HostOptions options = {});
  ~ModuleHost();  // closes the instance if it is still open
  ModuleHost(const ModuleHost&) = delete;
  ModuleHost& operator=(const ModuleHost&) = delete;

  // makeModule; answers false when the module refused (null record).
  bool make(std::int32_t index = 0, std::int32_t kind = 1, std::int32_t hostValue = 0);
  vornel::HostRecord* record() const { return record_; }
  bool alive() const { return record_ != nullptr; }

  std::intptr_t command(vornel::HostCommand command, std::int32_t index = 0, std::int32_t value = 0,
                        void* pointer = nullptr, float opt = 0.0f);
  // Asks for descriptions 0, 1, ... until one is refused, keeps them and numbers the pins by the
  // table they build with the pin count of the options; answers the table's pins.
  const std::vector<vornel::PinDescription>& describePins();
  // The table's pins, by table index (empty before describePins).
  const std::vector<vornel::PinDescription>& pins() const { return table_.pins(); }
  const PinTableView& table() const { return table_; }
  // Stores the host's buffer address in every audio pin's variable and the address of the
  // pin's text (its default at first) in every text pin's variable. Descriptions left out of the
  // table and repeats have no variable the host could reach.
  void connect();
  // The usual start: describePins, connect, sample rate, block size, open.
  void start(float sampleRate = 44100.0f, std::int32_t blockSize = 1024);
  std::intptr_t close();  // command 1, answering its result; the record is gone afterwards
  // Forgets the instance without closing it: the module never learns that the run ended, so
  // nothing it does on close (such as saving a file) happens. For a run that is cancelled.
  void abandon();

  void process(std::int32_t offset, std::int32_t count);
  void sendEvent(const vornel::HostEvent& event);
  void sendPinState(std::int32_t pin, vornel::PinState state);
  // Stores a new value in the pin's variable (when the pin is in the table and has one), then
  // reports a one-off change of the pin, as the host does: a float, a 16-bit choice, a 32-bit
  // value (type 8), an 8-bit value (type 4), or the address of text the host keeps.
  void setFloat(std::int32_t pin, float value);
  void setChoice(std::int32_t pin, std::int16_t choice);
  void setWord(std::int32_t pin, std::int32_t value);
  void setByte(std::int32_t pin, std::uint8_t value);
  void setText(std::int32_t pin, const std::string& text);

  // The host's sample buffer for a pin (created on first use).
  float* buffer(std::int32_t pin);
  // Gives `pin` the buffer of `owner`, as a host may in a feedback patch: buffer(pin) answers it
  // from now on, and connect() (or start()) stores it in the pin's variable, so call this first.
  void shareBuffer(std::int32_t pin, std::int32_t owner);
  const std::vector<RequestRecord>& requests() const { return requests_; }
  std::size_t countRequests(vornel::HostRequest request) const;
  void clearRequests() { requests_.clear(); }
  // The events sent so far, in order.
  const std::vector<vornel::HostEvent>& events() const { return events_; }
  // Whether the module asked to sleep (request 10) since the last event: a host then makes no
  // process calls until it sends the next event.
  bool asleep() const { return asleep_; }
  HostOptions& options() { return options_; }

  // The path the host resolves a text pin's file name to (ResolvePath names the pin; modules
  // like ours ask for pin 2): see HostOptions::dataDirectory.
  std::string resolvedDataPath(std::int32_t pin = 2) const;

 private:
  static std::intptr_t SEM_CALL callback(vornel::HostRecord* record, std::int32_t request,
                                         std::int32_t index, std::int32_t value, void* pointer,
                                         float opt);
  std::intptr_t answer(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer);
  std::intptr_t pinBuffer(std::int32_t pin);  // the answer to GetPinBuffer
  std::intptr_t resolvePath(std::int32_t pin, std::int32_t size, void* buffer);
  vornel::HostRecord& liveRecord() const;
  // Runs `call` into the module as the one named `name` (with `number`, unless negative), given
  // `detail`: the crash guard is told of it, the call watch before and after it.
  template <typename Call>
  auto watched(const Call& call, const char* name, std::int32_t number = -1,
               const char* detail = "");
  void forget();  // drops the record: the host no longer reaches the instance
  bool inTable(std::int32_t pin) const;  // pin is a filled entry of the table
  template <typename Value>
  void store(std::int32_t pin, const Value& value);  // into the variable, then a one-off event

  ModuleLibrary& library_;
  HostOptions options_;
  vornel::HostRecord* record_ = nullptr;
  PinTableView table_;
  std::map<std::int32_t, std::vector<float>> buffers_;
  std::map<std::int32_t, std::int32_t> bufferOwners_;  // pin -> pin whose buffer it uses
  std::map<std::int32_t, std::string> texts_;
  std::vector<RequestRecord> requests_;
  std::vector<vornel::HostEvent> events_;
  bool asleep_ = false;
};

// makeModule(moduleIndex, 1) for a command; throws UserError naming `modulePath` when the module
// refuses.
void makeForCommand(ModuleHost& host, const std::string& modulePath, std::int32_t moduleIndex);

}  // namespace semhost

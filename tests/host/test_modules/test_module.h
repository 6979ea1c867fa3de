#pragma once

// Test modules, tests/host/test_modules/: small modules written from the host contract alone
// (abi/ and nothing of our queue module), each unlike the queue module and unlike the others, so
// that semhost's tests meet modules of other shapes: every settable pin type, two module types in
// one library, a generator that sleeps, pins left out of the table, the repeat step, a filter.
// Each module's source says what it does and the formula of its outputs.
//
// This header holds the plumbing every one of them needs alike: the export spelling, the link to
// the host (record, callback, current process routine), command 13's shared answer, and the
// entry points of a module type written as a struct (see dispatchTo).

#include <cstdint>
#include <new>

#include "abi/abi.h"

// The two entry points, exported undecorated with the C calling convention.
#if defined(_WIN32)
#define TEST_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace test_modules {

// The routine an instance runs before open: it writes nothing.
inline void SEM_CALL processNothing(void*, std::int32_t, std::int32_t) {}

// One instance's side of the boundary: the record the host reaches it through, the host's
// callback, and the descriptor of the routine the record's process entry holds.
struct HostLink {
  vornel::HostCallback callback = nullptr;
  vornel::HostRecord record{};
  vornel::ProcessDescriptor descriptor{};

  // Fills the record for `instance` (the first argument of its process and event entries), with
  // the routine that writes nothing installed; the host learns of no change before open.
  void attach(void* instance, vornel::HostCallback hostCallback, std::int32_t hostValue,
              vornel::DispatcherEntry dispatch, vornel::EventEntry event) {
    callback = hostCallback;
    record = {};
    record.magic = vornel::kHostRecordMagic;
    record.version = vornel::kHostRecordVersion;
    record.hostValue = hostValue;
    record.instance = instance;
    record.dispatch = dispatch;
    record.process = &processNothing;
    record.event = event;
    descriptor = {&processNothing, {0, 0, 0}};
  }

  // Sends a request; 0 without a callback. Unused arguments are 0.
  std::intptr_t ask(vornel::HostRequest request, std::int32_t index = 0, std::int32_t value = 0,
                    void* pointer = nullptr) {
    if (callback == nullptr) return 0;
    return callback(&record, static_cast<std::int32_t>(request), index, value, pointer, 0.0f);
  }

  // Makes `routine` the current one; the host is told (request 22) only when it changes.
  void install(vornel::ProcessRoutine routine) {
    if (descriptor.routine == routine) return;
    descriptor = {routine, {0, 0, 0}};
    record.process = routine;
    ask(vornel::HostRequest::ProcessChanged);
  }

  // Tells the host the state of the pin at table entry `entry`, with a tag the host just gave.
  void reportState(std::int32_t entry, vornel::PinState state) {
    const std::intptr_t tag = ask(vornel::HostRequest::GetStatusTag);
    ask(vornel::HostRequest::SetPinStatus, entry, static_cast<std::int32_t>(state),
        reinterpret_cast<void*>(tag));
  }

  // Command 13: the library's one answer record, refilled to name this instance's descriptor.
  std::intptr_t answerProcessDescriptor() {
    static vornel::ProcessDescriptorAnswer answer{};
    answer = {1, 16, &descriptor, 0};
    return reinterpret_cast<std::intptr_t>(&answer);
  }
};

// getModuleProperties of a library of `count` module types: the version of the first whatever
// the index, the texts of type `index` when there is one (answering 1), else nothing more (0).
inline std::int32_t describeType(const vornel::ModuleProperties* types, std::int32_t count,
                                 std::int32_t index, vornel::ModuleProperties* p) {
  if (p == nullptr) return 0;
  p->version = types[0].version;
  if (index < 0 || index >= count) return 0;
  p->name = types[index].name;
  p->identifier = types[index].identifier;
  p->aboutText = types[index].aboutText;
  return 1;
}

// The dispatcher entry of a module type `Module` that holds a HostLink `link` and answers
//   bool describe(std::int32_t index, vornel::PinDescription* d)  command 6, d not null
//   void open()                                                    command 0
//   void setBlockSize(std::int32_t size)                           command 3, where it has one
// Command 1 destroys the instance and answers 1; command 13 answers the shared record; every
// other command answers 0 and does nothing.
template <class Module>
std::intptr_t SEM_CALL dispatchTo(vornel::HostRecord* record, std::int32_t command,
                                  std::int32_t index, std::int32_t value, void* pointer, float) {
  Module& m = *static_cast<Module*>(record->instance);
  switch (static_cast<vornel::HostCommand>(command)) {
    case vornel::HostCommand::Open: m.open(); return 0;
    case vornel::HostCommand::Close: delete &m; return 1;
    case vornel::HostCommand::SetBlockSize:
      if constexpr (requires { m.setBlockSize(value); }) m.setBlockSize(value);
      return 0;
    case vornel::HostCommand::GetPinProperties:
      return pointer != nullptr && m.describe(index, static_cast<vornel::PinDescription*>(pointer));
    case vornel::HostCommand::GetProcessDescriptor: return m.link.answerProcessDescriptor();
    default: return 0;
  }
}

// The event entry of `Module`: pin state changes go to its
//   void onPinState(std::int32_t entry, vornel::PinState state)
// (entry and state as the host sent them, unchecked); other events do nothing.
template <class Module>
void SEM_CALL eventTo(void* instance, vornel::HostEvent* event) {
  if (event->type != static_cast<std::int32_t>(vornel::HostEventType::PinStateChange)) return;
  static_cast<Module*>(instance)->onPinState(event->index,
                                             static_cast<vornel::PinState>(event->value));
}

// makeModule of a library whose one module type (index 0, kind 1) is `Module`.
template <class Module>
vornel::HostRecord* makeInstance(std::int32_t index, std::int32_t kind,
                                 vornel::HostCallback callback, std::int32_t hostValue) {
  if (index != 0 || kind != 1) return nullptr;
  auto* m = new (std::nothrow) Module;
  if (m == nullptr) return nullptr;
  m->link.attach(m, callback, hostValue, &dispatchTo<Module>, &eventTo<Module>);
  return &m->link.record;
}

}  // namespace test_modules

// The two exported functions of a library whose one module type is `Module`, described by the
// vornel::ModuleProperties `properties`.
#define TEST_MODULE_ENTRY_POINTS(Module, properties)                             \
  TEST_MODULE_EXPORT std::int32_t SEM_CALL getModuleProperties(                  \
      std::int32_t index, vornel::ModuleProperties* p) noexcept {                \
    return test_modules::describeType(&(properties), 1, index, p);               \
  }                                                                              \
  TEST_MODULE_EXPORT vornel::HostRecord* SEM_CALL makeModule(                    \
      std::int32_t index, std::int32_t kind, vornel::HostCallback callback,      \
      std::int32_t hostValue) noexcept {                                         \
    return test_modules::makeInstance<Module>(index, kind, callback, hostValue); \
  }

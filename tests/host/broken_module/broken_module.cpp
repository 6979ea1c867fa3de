// A module that breaks the host contract on purpose, so that semhost validate's tests can see it
// named: asked for the description of the index just past its last pin, it writes the record's
// name field before refusing; and its process routine writes one sample past the end of every
// block. The rest follows the contract: two pins ("Input" in, "Output" out, both audio), a
// record with the right fields, command 13, close answering 1.
#include <cstdint>
#include <new>

#include "abi/host_callback.h"
#include "abi/host_record.h"
#include "abi/module_properties.h"
#include "abi/pin_description.h"

#if defined(_WIN32)
#define BROKEN_EXPORT __declspec(dllexport)
#else
#define BROKEN_EXPORT __attribute__((visibility("default")))
#endif

namespace {

struct BrokenModule {
  vornel::HostRecord record{};
  float* input = nullptr;
  float* output = nullptr;
  vornel::ProcessDescriptor descriptor{};
};

vornel::ProcessDescriptorAnswer answer{};

void SEM_CALL doNothing(void*, std::int32_t, std::int32_t) {}

void SEM_CALL copyOneTooMany(void* instance, std::int32_t offset, std::int32_t count) {
  auto* m = static_cast<BrokenModule*>(instance);
  if (m->input == nullptr || m->output == nullptr) return;
  for (std::int32_t i = offset; i <= offset + count; ++i) m->output[i] = m->input[i];  // BUG
}

std::int32_t describe(BrokenModule* m, std::int32_t index, vornel::PinDescription* d) {
  if (d == nullptr) return 0;
  switch (index) {
    case 0: *d = {&m->input, 0, 5, "Input", "0", nullptr, 0, 0}; return 1;
    case 1: *d = {&m->output, 1, 5, "Output", nullptr, nullptr, 0, 0}; return 1;
    case 2: d->name = "scribbled"; return 0;  // BUG: a refused index writes the record
    default: return 0;
  }
}

std::intptr_t SEM_CALL dispatch(vornel::HostRecord* record, std::int32_t command,
                                std::int32_t index, std::int32_t, void* pointer, float) {
  auto* m = static_cast<BrokenModule*>(record->instance);
  switch (command) {
    case 0:
      m->descriptor.routine = &copyOneTooMany;
      m->record.process = &copyOneTooMany;
      return 0;
    case 1: delete m; return 1;
    case 6: return describe(m, index, static_cast<vornel::PinDescription*>(pointer));
    case 13: answer = {1, 16, &m->descriptor, 0}; return reinterpret_cast<std::intptr_t>(&answer);
    default: return 0;
  }
}

void SEM_CALL ignoreEvent(void*, vornel::HostEvent*) {}

}  // namespace

extern "C" {

BROKEN_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                        vornel::ModuleProperties* p) noexcept {
  if (p == nullptr || index != 0) return 0;
  p->name = "Broken on purpose";
  p->identifier = "semhost broken test module";
  p->aboutText = "Breaks the host contract on purpose.\n";
  p->version = 1;
  return 1;
}

BROKEN_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                      vornel::HostCallback,
                                                      std::int32_t hostValue) noexcept {
  if (index != 0 || kind != 1) return nullptr;
  auto* m = new (std::nothrow) BrokenModule;
  if (m == nullptr) return nullptr;
  m->record.magic = vornel::kHostRecordMagic;
  m->record.version = vornel::kHostRecordVersion;
  m->record.hostValue = hostValue;
  m->record.instance = m;
  m->record.dispatch = &dispatch;
  m->record.process = &doNothing;
  m->record.event = &ignoreEvent;
  m->descriptor.routine = &doNothing;
  return &m->record;
}
}

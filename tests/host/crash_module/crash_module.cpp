// A module that follows the host contract until its third block, in which its process routine
// writes to an address no process may write: for semhost apply's crash report. Two pins: "Input"
// (audio in) and "Output" (audio out, a copy of the input).
#include <cstdint>

#include "abi/host_callback.h"
#include "abi/host_record.h"
#include "abi/module_properties.h"
#include "abi/pin_description.h"

#if defined(_WIN32)
#define CRASH_EXPORT __declspec(dllexport)
#else
#define CRASH_EXPORT __attribute__((visibility("default")))
#endif

namespace {

struct CrashModule {
  vornel::HostRecord record{};
  float* input = nullptr;
  float* output = nullptr;
  int blocks = 0;
  vornel::ProcessDescriptor descriptor{};
};

vornel::ProcessDescriptorAnswer answer{};
// An address in the first page, which no process maps; read at run time so that no compiler
// sees through it.
volatile std::uintptr_t unmapped = 16;

void SEM_CALL doNothing(void*, std::int32_t, std::int32_t) {}

void SEM_CALL copyThenCrash(void* instance, std::int32_t offset, std::int32_t count) {
  auto* m = static_cast<CrashModule*>(instance);
  if (++m->blocks == 3) *reinterpret_cast<volatile std::int32_t*>(unmapped) = count;
  for (std::int32_t i = offset; i < offset + count; ++i) m->output[i] = m->input[i];
}

std::int32_t describe(CrashModule* m, std::int32_t index, vornel::PinDescription* d) {
  if (d == nullptr) return 0;
  switch (index) {
    case 0: *d = {&m->input, 0, 5, "Input", "0", nullptr, 0, 0}; return 1;
    case 1: *d = {&m->output, 1, 5, "Output", nullptr, nullptr, 0, 0}; return 1;
    default: return 0;
  }
}

std::intptr_t SEM_CALL dispatch(vornel::HostRecord* record, std::int32_t command,
                                std::int32_t index, std::int32_t, void* pointer, float) {
  auto* m = static_cast<CrashModule*>(record->instance);
  switch (command) {
    case 0:
      m->descriptor.routine = &copyThenCrash;
      m->record.process = &copyThenCrash;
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

CRASH_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                       vornel::ModuleProperties* p) noexcept {
  if (p == nullptr || index != 0) return 0;
  p->name = "Crashes in block 2";
  p->identifier = "semhost crash test module";
  p->aboutText = "Crashes in its third block, on purpose.\n";
  p->version = 1;
  return 1;
}

CRASH_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                     vornel::HostCallback,
                                                     std::int32_t hostValue) noexcept {
  if (index != 0 || kind != 1) return nullptr;
  auto* m = new CrashModule;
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

}  // extern "C"

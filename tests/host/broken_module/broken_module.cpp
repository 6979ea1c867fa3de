// A tiny module for semhost validate's tests: two audio pins ("Input" in, "Output" out) and a
// process routine that copies one to the other, following the host contract in everything but
// the one fault it is built with (BROKEN_FAULT, one build per fault; "none" breaks nothing):
//   scribbles-refused-description  the description of the index past the last pin writes the
//                                  record's name before refusing
//   writes-past-block              every block writes one sample past its end
//   writes-before-block            every block writes one sample before its start
//   writes-into-input              every block writes its input buffer too
//   crashes-at-11025-hz            a block at 11025 Hz writes to an address no process maps
//   crashes-in-third-block         the third block writes to an address no process maps, whatever
//   the
//                                  rate (for semhost apply's crash report)
//   crashes-when-described         getModuleProperties writes to an address no process maps (for
//   the
//                                  crash reports of semhost info and list)
//   hangs-at-offset-100            a block at offset 100 never returns
//   outputs-nan                    every output sample is 0/0
//   allocates-in-process           every block allocates and frees a scratch buffer
//   reverses-block                 each block's output is its input back to front, read as it
//                                  writes (so an output sharing the input's buffer differs)
//   scales-by-a-tenth              the output is the input times 0.1 (so rounding modes and
//                                  flushing change its bits)
//   is-slow                        every sample takes a long dependent chain of arithmetic
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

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

constexpr std::string_view kFault = BROKEN_FAULT;
template <std::size_t N>
constexpr bool fault(const char (&name)[N]) {
  return kFault == std::string_view(name, N - 1);
}

struct BrokenModule {
  vornel::HostRecord record{};
  float* input = nullptr;
  float* output = nullptr;
  float sampleRate = 44100.0f;
  std::int32_t blocks = 0;  // blocks processed
  vornel::ProcessDescriptor descriptor{};
};

vornel::ProcessDescriptorAnswer answer{};
// What the crashes write through: an address in the first page, which no process maps (not null,
// so that the sanitizers' null checks let the store reach the hardware), read at run time so that
// no compiler sees through it.
volatile std::uintptr_t nowhereAddress = 16;
void crash() { *reinterpret_cast<volatile float*>(nowhereAddress) = 1.0f; }

void SEM_CALL doNothing(void*, std::int32_t, std::int32_t) {}

void copyBlock(BrokenModule& m, std::int32_t offset, std::int32_t count) {
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if constexpr (fault("reverses-block")) {
      m.output[i] = m.input[2 * offset + count - 1 - i];
    } else if constexpr (fault("outputs-nan")) {
      const float zero = m.input[i] - m.input[i];
      m.output[i] = zero / zero;
    } else if constexpr (fault("scales-by-a-tenth")) {
      m.output[i] = m.input[i] * 0.1f;
    } else if constexpr (fault("is-slow")) {
      volatile float chain = m.input[i];  // a hundred dependent steps through memory
      for (int step = 0; step < 100; ++step) chain = chain * 1.0f;
      m.output[i] = chain;
    } else {
      m.output[i] = m.input[i];
    }
  }
}

void SEM_CALL process(void* instance, std::int32_t offset, std::int32_t count) {
  auto& m = *static_cast<BrokenModule*>(instance);
  if (m.input == nullptr || m.output == nullptr) return;
  if constexpr (fault("crashes-at-11025-hz")) {
    if (m.sampleRate == 11025.0f) crash();
  }
  if constexpr (fault("crashes-in-third-block")) {
    if (++m.blocks == 3) crash();
  }
  if constexpr (fault("hangs-at-offset-100")) {
    volatile bool forever = offset == 100;
    while (forever) {
    }
  }
  if constexpr (fault("allocates-in-process")) {
    void* volatile scratch = std::malloc(64);
    std::free(scratch);
  }
  copyBlock(m, offset, count);
  if constexpr (fault("writes-past-block")) m.output[offset + count] = m.input[offset];
  if constexpr (fault("writes-before-block")) {
    if (offset > 0) m.output[offset - 1] = 0.5f;
  }
  if constexpr (fault("writes-into-input")) {
    if (count > 0) m.input[offset] = 0.5f;
  }
}

std::int32_t describe(BrokenModule* m, std::int32_t index, vornel::PinDescription* d) {
  if (d == nullptr) return 0;
  switch (index) {
    case 0: *d = {&m->input, 0, 5, "Input", "0", nullptr, 0, 0}; return 1;
    case 1: *d = {&m->output, 1, 5, "Output", nullptr, nullptr, 0, 0}; return 1;
    case 2:
      if constexpr (fault("scribbles-refused-description")) d->name = "scribbled";
      return 0;
    default: return 0;
  }
}

std::intptr_t SEM_CALL dispatch(vornel::HostRecord* record, std::int32_t command,
                                std::int32_t index, std::int32_t, void* pointer, float opt) {
  auto* m = static_cast<BrokenModule*>(record->instance);
  switch (command) {
    case 0:
      m->descriptor.routine = &process;
      m->record.process = &process;
      return 0;
    case 1: delete m; return 1;
    case 2: m->sampleRate = opt; return 0;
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
  if constexpr (fault("crashes-when-described")) crash();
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

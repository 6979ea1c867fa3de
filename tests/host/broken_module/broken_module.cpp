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
//   copies-50-times                every block copies the input to the output 50 times, and
//   copies-300-times               300 times, by the copy that process-speed's reference makes
//                                  (at most half and at least twice the check's limit of 100 as
//                                  measured: a copy repeated costs less than the reference's)
//   crashes-when-loaded            a static initialiser writes to an address no process maps
//   changes-version-per-call       each getModuleProperties call answers a version one higher
//   writes-refused-properties      getModuleProperties of any index but 0 writes the name, then
//                                  answers 0
//   makes-any-kind                 makeModule(0, kind) makes an instance whatever the kind
//   processes-before-open          the process entry copies from the start, before open
//   command-13-per-instance        command 13 answers a record of the instance's own, not one
//                                  shared by all instances
//   answers-unknown-commands       commands without a meaning answer -1
//   close-answers-0                command 1 destroys the instance but answers 0
//   keeps-closed-instances         command 1 keeps the instance's memory (on a list) for good
//   crashes-on-value-event         a value event (type 2) with a negative value writes to an
//                                  address no process maps
//   truncates-saved-state          has a "File Name" text pin; "Output" holds the last input
//                                  sample other than +0 and -0; close saves it to the file the host
//                                  resolves (request 16), and a change of "File Name" reads it
//                                  back as a whole number, dropping its fraction
//   leaves-mxcsr-changed           every block sets flush-to-zero in MXCSR and leaves it set
//   sends-bad-request-0            open sends request 0 for pin 99 with state 7 and no tag
//   changes-routine-unannounced    open installs the copy routine without request 22
//   crashes-above-100              has a "Gain" float parameter; a change of it to a value above
//                                  100 writes to an address no process maps
//   hangs-below-minus-100          has a "Gain" float parameter; a change of it to a value below
//                                  -100 never returns
//   wants-1536-mib-above-100       has a "Gain" float parameter; a change of it to a value above
//                                  100 allocates 1.5 GiB in blocks of 16 MiB (none touched),
//                                  writing to an address no process maps should one be refused
//   hangs-when-described           getModuleProperties never returns
//   exits-when-loaded              a static initialiser writes two lines to standard error and
//                                  ends the process with status 127, as the system loader does
//                                  when it meets an inconsistency
//   names-bad-addresses            getModuleProperties answers a name, identifier and about text
//                                  at an address no process maps
// Every build but changes-routine-unannounced tells the host of its new routine (request 22).
#include <xmmintrin.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "abi/host_callback.h"
#include "abi/host_command.h"
#include "abi/host_record.h"
#include "abi/host_request.h"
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

// The builds with a third pin: a text pin naming the data file, or a float parameter.
constexpr bool kHasFileName = fault("truncates-saved-state");
constexpr bool kHasGain = fault("crashes-above-100") || fault("hangs-below-minus-100") ||
                          fault("wants-1536-mib-above-100");

// How many times each block is copied: the cost of these builds is a known number of the plain
// copies that process-speed measures against.
constexpr int kCopies = fault("copies-50-times") ? 50 : fault("copies-300-times") ? 300 : 1;
// process-speed's block, copied with its size known to the compiler as the check's reference is.
constexpr std::int32_t kSpeedBlock = 1024;

struct BrokenModule {
  vornel::HostRecord record{};
  vornel::HostCallback callback = nullptr;
  float* input = nullptr;
  float* output = nullptr;
  float sampleRate = 44100.0f;
  std::int32_t blocks = 0;  // blocks processed
  vornel::ProcessDescriptor descriptor{};
  vornel::ProcessDescriptorAnswer ownAnswer{};  // command-13-per-instance
  const char* fileName = nullptr;               // truncates-saved-state
  float held = 0.0f;                            // truncates-saved-state
  float gain = 1.0f;                            // crashes-above-100, hangs-below-minus-100
  BrokenModule* nextKept = nullptr;             // keeps-closed-instances
};

vornel::ProcessDescriptorAnswer answer{};
BrokenModule* keptInstances = nullptr;  // keeps-closed-instances: every closed instance
// What the crashes write through: an address in the first page, which no process maps (not null,
// so that the sanitizers' null checks let the store reach the hardware), read at run time so that
// no compiler sees through it.
volatile std::uintptr_t nowhereAddress = 16;
void crash() { *reinterpret_cast<volatile float*>(nowhereAddress) = 1.0f; }

struct CrashWhenLoaded {
  CrashWhenLoaded() {
    if constexpr (fault("crashes-when-loaded")) crash();
    if constexpr (fault("exits-when-loaded")) {
      std::fputs("Inconsistency detected by the loader: on purpose\nsecond line\n", stderr);
      std::fflush(stderr);
      std::_Exit(127);
    }
  }
} crashWhenLoaded;

std::intptr_t callHost(BrokenModule& m, vornel::HostRequest request, std::int32_t index = 0,
                       std::int32_t value = 0, void* pointer = nullptr) {
  if (m.callback == nullptr) return 0;
  return m.callback(&m.record, static_cast<std::int32_t>(request), index, value, pointer, 0.0f);
}

void SEM_CALL doNothing(void*, std::int32_t, std::int32_t) {}

// The same copy again and again; the empty statement that may touch any memory keeps the
// compiler from merging or dropping any of them. An output on the input's buffer holds the copy.
void copyRepeatedly(BrokenModule& m, std::int32_t offset, std::int32_t count) {
  if (m.output == m.input) return;
  for (int copy = 0; copy < kCopies; ++copy) {
    if (count == kSpeedBlock) {
      std::memcpy(m.output + offset, m.input + offset, kSpeedBlock * sizeof(float));
    } else {
      std::memcpy(m.output + offset, m.input + offset,
                  static_cast<std::size_t>(count) * sizeof(float));
    }
    asm volatile("" ::: "memory");
  }
}

void copyBlock(BrokenModule& m, std::int32_t offset, std::int32_t count) {
  if constexpr (kCopies > 1) return copyRepeatedly(m, offset, count);
  for (std::int32_t i = offset; i < offset + count; ++i) {
    if constexpr (fault("reverses-block")) {
      m.output[i] = m.input[2 * offset + count - 1 - i];
    } else if constexpr (fault("outputs-nan")) {
      const float zero = m.input[i] - m.input[i];
      m.output[i] = zero / zero;
    } else if constexpr (fault("scales-by-a-tenth")) {
      m.output[i] = m.input[i] * 0.1f;
    } else if constexpr (fault("truncates-saved-state")) {
      std::uint32_t bits;
      std::memcpy(&bits, &m.input[i], sizeof bits);
      if ((bits & 0x7FFFFFFFu) != 0) m.held = m.input[i];
      m.output[i] = m.held;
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
  if constexpr (fault("leaves-mxcsr-changed")) _mm_setcsr(_mm_getcsr() | 0x8000);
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
      if constexpr (kHasFileName) {
        *d = {&m->fileName, 0, 1, "File Name", "", "txt", 0, 0};
        return 1;
      }
      if constexpr (kHasGain) {
        *d = {&m->gain, 3, 6, "Gain", "1", nullptr, 0, 0};
        return 1;
      }
      if constexpr (fault("scribbles-refused-description")) d->name = "scribbled";
      return 0;
    default: return 0;
  }
}

// The path the host resolves "File Name" to, or "" (truncates-saved-state).
struct DataPath {
  char text[vornel::kResolvedPathSize] = {};
};

DataPath resolveDataPath(BrokenModule& m) {
  DataPath path;
  callHost(m, vornel::HostRequest::ResolvePath, 2, vornel::kResolvedPathSize, path.text);
  path.text[sizeof path.text - 1] = '\0';
  return path;
}

void saveHeld(BrokenModule& m) {
  const DataPath path = resolveDataPath(m);
  if (path.text[0] == '\0') return;
  if (std::FILE* file = std::fopen(path.text, "w")) {
    std::fprintf(file, "%.9g\n", static_cast<double>(m.held));
    std::fclose(file);
  }
}

void loadHeld(BrokenModule& m) {
  const DataPath path = resolveDataPath(m);
  if (path.text[0] == '\0') return;
  std::FILE* file = std::fopen(path.text, "r");
  if (file == nullptr) return;
  char text[64] = {};
  if (std::fgets(text, sizeof text, file) != nullptr) m.held = static_cast<float>(std::atoi(text));
  std::fclose(file);
}

void open(BrokenModule& m) {
  const bool changes = m.record.process != &process;
  m.descriptor.routine = &process;
  m.record.process = &process;
  if (changes && !fault("changes-routine-unannounced")) {
    callHost(m, vornel::HostRequest::ProcessChanged);
  }
  if constexpr (fault("sends-bad-request-0")) {
    callHost(m, vornel::HostRequest::SetPinStatus, 99, 7, nullptr);
  }
}

std::intptr_t close(BrokenModule* m) {
  if constexpr (kHasFileName) saveHeld(*m);
  if constexpr (fault("keeps-closed-instances")) {
    m->nextKept = keptInstances;
    keptInstances = m;
  } else {
    delete m;
  }
  return fault("close-answers-0") ? 0 : 1;
}

std::intptr_t SEM_CALL dispatch(vornel::HostRecord* record, std::int32_t command,
                                std::int32_t index, std::int32_t, void* pointer, float opt) {
  auto* m = static_cast<BrokenModule*>(record->instance);
  switch (command) {
    case 0: open(*m); return 0;
    case 1: return close(m);
    case 2: m->sampleRate = opt; return 0;
    case 3:
    case 8:
    case 12: return 0;
    case 6: return describe(m, index, static_cast<vornel::PinDescription*>(pointer));
    case 13:
      if constexpr (fault("command-13-per-instance")) {
        m->ownAnswer = {1, 16, &m->descriptor, 0};
        return reinterpret_cast<std::intptr_t>(&m->ownAnswer);
      }
      answer = {1, 16, &m->descriptor, 0};
      return reinterpret_cast<std::intptr_t>(&answer);
    default: return fault("answers-unknown-commands") ? -1 : 0;
  }
}

// Allocates `blocks` blocks of `size` bytes, all at once, then frees them; crashes should the
// system refuse one.
void allocateOrCrash(int blocks, std::size_t size) {
  void* volatile taken[128] = {};  // volatile: no compiler may leave out the calls
  for (int i = 0; i < blocks; ++i) {
    taken[i] = std::malloc(size);
    if (taken[i] == nullptr) crash();
  }
  for (int i = 0; i < blocks; ++i) std::free(taken[i]);
}

// Events matter to the builds with a third pin and to crashes-on-value-event only.
void SEM_CALL onEvent(void* instance, vornel::HostEvent* event) {
  auto& m = *static_cast<BrokenModule*>(instance);
  if constexpr (fault("crashes-on-value-event")) {
    if (event->type == 2 && event->value < 0) crash();
  }
  if (event->type != 0 || event->index != 2) return;
  if constexpr (kHasFileName) loadHeld(m);
  if constexpr (fault("crashes-above-100")) {
    if (m.gain > 100.0f) crash();
  }
  if constexpr (fault("hangs-below-minus-100")) {
    volatile bool forever = m.gain < -100.0f;
    while (forever) {
    }
  }
  if constexpr (fault("wants-1536-mib-above-100")) {
    if (m.gain > 100.0f) allocateOrCrash(96, std::size_t{16} << 20);
  }
}

}  // namespace

extern "C" {

BROKEN_EXPORT std::int32_t SEM_CALL getModuleProperties(std::int32_t index,
                                                        vornel::ModuleProperties* p) noexcept {
  if (p == nullptr) return 0;
  if (index != 0) {
    if constexpr (fault("writes-refused-properties")) p->name = "Broken on purpose";
    return 0;
  }
  if constexpr (fault("crashes-when-described")) crash();
  if constexpr (fault("hangs-when-described")) {
    for (volatile bool forever = true; forever;) {
    }
  }
  p->name = "Broken on purpose";
  p->identifier = "semhost broken test module";
  p->aboutText = "Breaks the host contract on purpose.\n";
  if constexpr (fault("names-bad-addresses")) {
    p->name = p->identifier = p->aboutText = reinterpret_cast<const char*>(nowhereAddress);
  }
  static std::int32_t calls = 0;
  p->version = fault("changes-version-per-call") ? ++calls : 1;
  return 1;
}

BROKEN_EXPORT vornel::HostRecord* SEM_CALL makeModule(std::int32_t index, std::int32_t kind,
                                                      vornel::HostCallback callback,
                                                      std::int32_t hostValue) noexcept {
  if (index != 0 || (kind != 1 && !fault("makes-any-kind"))) return nullptr;
  auto* m = new (std::nothrow) BrokenModule;
  if (m == nullptr) return nullptr;
  m->record.magic = vornel::kHostRecordMagic;
  m->record.version = vornel::kHostRecordVersion;
  m->callback = callback;
  m->record.hostValue = hostValue;
  m->record.instance = m;
  m->record.dispatch = &dispatch;
  m->record.event = &onEvent;
  const vornel::ProcessRoutine first = fault("processes-before-open") ? &process : &doNothing;
  m->record.process = first;
  m->descriptor.routine = first;
  return &m->record;
}
}

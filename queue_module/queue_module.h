#pragma once

// The queue module, queue_module/: QueueModule's pins, resizing, reactions to pin changes and
// close in queue_module.cpp, its pin indices in queue_pins.h; its process routines and the
// engine they run in engine/ (see engine/engine_path.h); its data file in data_file/, the file's
// format in data_file.cpp, its number text in number_text.h and the file store in file_store.h.
// Tests and fuzz targets reach the queue's state through queue_module_probe.h only.

#include <cstdint>

#include "module_base/module_base.h"
#include "queue_module/engine/length_reciprocal.h"
#include "queue_module/engine/sample_bits.h"

namespace vornel {

class QueueModuleProbe;

// The clocked first-in-first-out queue. Pins, by index (see queue_pins.h):
//   0 "Input"  audio in      1 "Next" audio in       2 "File Name" text
//   3 "Clear"  enumeration   4 "Output" audio out    5 "Queue Length" float parameter
//   6 "Use File?" enumeration parameter
//
// Queue invariants, once `slots` exists and a length change or a load has set the positions:
//   1 <= length, 0 <= writePos < length, readPos == (writePos + 1) % length,
//   and after every push outputValue == slots[writePos] (the front value).
class QueueModule : public ModuleBase {
 public:
  QueueModule(HostCallback callback, std::int32_t hostValue) noexcept;
  ~QueueModule() override;

  void onPinStateChange(Pin& pin) noexcept override;
  void open() noexcept override;
  void close() noexcept override;
  bool getPinProperties(std::int32_t index, PinDescription* description) noexcept override;

  // The process routines the host calls through the HostRecord's process entry.
  // processPlain runs the queue over samples offset .. offset + count - 1: it allocates nothing
  // and calls nothing outside the engine (no host, library or system calls). The three buffers
  // may share memory (a feedback patch may give "Output" the buffer of "Input"): sample by sample,
  // "Next" and "Input" are read before "Output" is written, and lastNext keeps "Next" as read.
  // processThenSleep also counts the samples down and, once sleepCountdown has reached 0 or less,
  // asks the host to suspend the module after every block.
  static void SEM_CALL processPlain(void* instance, std::int32_t offset, std::int32_t count);
  static void SEM_CALL processThenSleep(void* instance, std::int32_t offset, std::int32_t count);

 private:
  friend class QueueModuleProbe;

  // Brings `slots` to `length` (at least 1), keeping the leading values at their indices. When
  // the new slots cannot be allocated the queue stays as it was (slots, length and positions)
  // and the answer is false.
  bool resize() noexcept;

  // The data file: loadDataFile reads `resolvedPath` into the slots and positions;
  // resolveAndLoad first asks the host for the path; saveDataFile writes the slots there.
  void resolveAndLoad() noexcept;
  void loadDataFile() noexcept;
  void saveDataFile() noexcept;

  void resetPositions() noexcept;
  void installProcess(ProcessRoutine routine) noexcept;
  void reactToFileName() noexcept;
  void reactToClear() noexcept;
  void reactToQueueLength() noexcept;
  bool inputsAreStreaming() noexcept;
  void reportOutputState(PinState state) noexcept;
  void chooseProcessRoutine(bool streaming) noexcept;

  // Fields, in their documented order. Sample values are held as bits (see SampleBits).
  float* inputBuffer = nullptr;        // "Input": the host stores its buffer address here
  float* nextBuffer = nullptr;         // "Next"
  SampleBits lastNext = 0;             // the last "Next" sample seen, kept across blocks
  float* outputBuffer = nullptr;       // "Output"
  SampleBits outputValue = 0;          // the front value, written to every "Output" sample
  float queueLength = 2.0f;            // "Queue Length"
  std::int16_t useFile = 1;            // "Use File?": 0 No, 1 Yes
  std::int32_t fileNameChanges = 0;    // "File Name" changes seen
  std::int32_t lengthChanges = 0;      // "Queue Length" changes seen while "Use File?" was No
  std::int32_t length = 2;             // number of slots
  std::int32_t previousLength = 2;     // number of slots before the latest length change
  std::int32_t clearRequest = 0;       // "Clear": 0 No, 1 Yes (the host sets the low 16 bits)
  const char* fileNameText = nullptr;  // "File Name": the host's text, never read here
  SampleBits* slots = nullptr;         // `length` slots, or null before the first resize or load
  std::int32_t writePos = 0;           // slot the next push writes; holds the front value
  std::int32_t readPos = 0;            // (writePos + 1) % length
  std::int32_t sleepCountdown = 0;     // samples left before asking the host to suspend
  char resolvedPath[kResolvedPathSize] = {};  // the data file's path, zero-terminated
  engine::LengthReciprocal lengthReciprocal;  // the engine's, made once per length
};

}  // namespace vornel

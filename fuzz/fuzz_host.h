#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/host_event.h"
#include "abi/pin_description.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "queue_module/queue_pins.h"

namespace fuzz {

// Plays the host for one queue module at a time, with every answer to the module's requests
// chosen by the fuzz input. It owns the sample buffers (kBufferSamples samples each; it only asks
// for blocks that fit), the pin values and the path text, as the ABI makes the host do, and it
// checks every request the module sends and the record after every call.
class FuzzHost {
 public:
  static constexpr std::int32_t kBufferSamples = 512;
  static constexpr std::int32_t kPins = vornel::queue_pin::kCount;

  FuzzHost();
  ~FuzzHost();  // closes the instance if it is still alive
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  // Answers to the module's requests.
  std::intptr_t pinCount = kPins;
  std::intptr_t statusTag = 0;
  bool answersPinBuffers = true;
  bool resolvesPaths = true;
  std::string path;  // what ResolvePath writes into the module's 300 bytes (cut to fit)

  // makeModule; checks that only index 0 and kind 1 make an instance.
  void make(std::int32_t index, std::int32_t kind, std::int32_t hostValue);
  bool alive() const { return record_ != nullptr; }
  vornel::QueueModule& module() const;
  vornel::QueueModuleProbe probe() const { return vornel::QueueModuleProbe(module()); }

  std::intptr_t command(std::int32_t command, std::int32_t index, std::int32_t value, void* pointer,
                        float opt);
  // Command 6 for every pin, then the host's buffers or null in the audio pins' variables and
  // its text in the "File Name" variable.
  void describePins();
  void connect(bool withBuffers);
  void close();

  void sendEvent(vornel::HostEvent event);
  // Stores a value in a pin's variable the way the host does, then reports the change.
  void setQueueLength(float value, std::int32_t state);
  void setChoice(std::int32_t pin, std::int16_t choice, std::int32_t state);
  void setFileName(std::string text, std::int32_t state);

  // Runs one block through the process entry; offset + count must lie within kBufferSamples.
  void process(std::int32_t offset, std::int32_t count);
  float* buffer(std::int32_t pin) { return buffers_[pin].data(); }

 private:
  static std::intptr_t SEM_CALL callback(vornel::HostRecord* record, std::int32_t request,
                                         std::int32_t index, std::int32_t value, void* pointer,
                                         float opt);
  std::intptr_t answer(std::int32_t request, std::int32_t index, std::int32_t value, void* pointer);
  void checkRecord() const;
  void checkOutputBlock(std::int32_t offset, std::int32_t count) const;

  vornel::HostRecord* record_ = nullptr;
  std::int32_t hostValue_ = 0;
  std::vector<vornel::PinDescription> pins_;
  std::vector<std::vector<float>> buffers_;
  std::string fileName_;
};

}  // namespace fuzz

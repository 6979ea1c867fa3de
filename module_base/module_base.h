#pragma once

// What any module on the host contract needs, module_base/: ModuleBase (this header: the
// embedded HostRecord, the virtual operations in the host's slot order, requests through the
// callback), the dispatcher of commands (dispatcher.cpp), the pin table built at open (pin.h,
// pin_table.h, pin_table_builder.cpp) and the delivery of events to it (event_handling.cpp).

#include <cstdint>

#include "abi/host_callback.h"
#include "abi/host_event.h"
#include "abi/host_record.h"
#include "abi/host_request.h"
#include "abi/pin_description.h"
#include "abi/pin_state.h"
#include "abi/process_descriptor.h"
#include "module_base/pin.h"
#include "module_base/pin_table.h"

namespace vornel {

// Everything any module of this host needs: the embedded HostRecord, the dispatcher, requests to
// the host, the pin table and event delivery. Modules derive from it and override the virtual
// operations they need. No operation throws; instances are made with new (std::nothrow) and
// destroyed by command 1.
class ModuleBase {
 public:
  ModuleBase(HostCallback callback, std::int32_t hostValue) noexcept;
  ModuleBase(const ModuleBase&) = delete;
  ModuleBase& operator=(const ModuleBase&) = delete;

  // The virtual operations, in the slot order hosts of this ABI expect.
  virtual ~ModuleBase();
  virtual void onPinStateChange(Pin& pin) noexcept;
  virtual void handleEvent(HostEvent* event) noexcept;
  virtual std::intptr_t dispatch(std::int32_t command, std::int32_t index, std::int32_t value,
                                 void* pointer, float opt) noexcept;
  virtual void open() noexcept;
  virtual void close() noexcept;
  virtual void reservedHook(std::int32_t a, std::int32_t b) noexcept;
  virtual void setSampleRate(float rate) noexcept;
  virtual void setBlockSize(std::int32_t size) noexcept;
  virtual float getSampleRate() noexcept;
  virtual std::int32_t getBlockSize() noexcept;
  virtual bool getPinProperties(std::int32_t index, PinDescription* description) noexcept;
  virtual bool reservedQuery1(std::int32_t a) noexcept;
  virtual bool reservedQuery2(std::int32_t a) noexcept;
  virtual void onCommand8() noexcept;
  virtual void onCommand8Index(std::int32_t index) noexcept;
  virtual void onValueEvent(std::int32_t stamp, std::int32_t value,
                            std::int16_t shortValue) noexcept;
  virtual void onCommand12(std::int32_t value, std::int32_t index, void* pointer) noexcept;

  HostRecord* hostRecord() noexcept { return &record; }

  // Sends a request to the host; without a callback it does nothing and answers 0.
  std::intptr_t callHost(HostRequest request, std::int32_t index = 0, std::int32_t value = 0,
                         void* pointer = nullptr, float opt = 0.0f) noexcept;

  // Installs a process routine. The host hears of it (request 22) only when the routine changes,
  // or when the routine is not null and one of the three words changes.
  void setProcessFunction(const ProcessDescriptor& next) noexcept;

  const ProcessDescriptor& processDescriptor() const noexcept { return descriptor; }
  PinTable* pins() noexcept { return pinTable; }

  // Fills the table from the host's pin count and this module's pin descriptions.
  void buildPinTable() noexcept;

  // The routine that does nothing; current until open installs another.
  static void SEM_CALL emptyProcess(void* instance, std::int32_t offset, std::int32_t count);

 private:
  void initPin(Pin& pin, void* variable, std::int32_t index, std::int32_t dataType) noexcept;
  void repeatLastDescription(const PinDescription& last, std::int32_t from) noexcept;
  void deliverPinStateChange(std::int32_t index, std::int32_t state) noexcept;

  HostCallback callback;
  HostRecord record;
  float sampleRate = 44100.0f;
  std::int32_t blockSize = 1024;
  PinTable* pinTable = nullptr;
  ProcessDescriptor descriptor;
};

}  // namespace vornel

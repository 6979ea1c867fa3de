/*
 * Gives a module its host record and a neutral default for each operation that a derived module
 * may override. The constructor makes the record callable at once, with a process routine that
 * does nothing; open then builds the pin table, and setProcessFunction replaces the routine in
 * descriptor and record together.
 */
#include "module_base/module_base.h"

#include <cstring>

#include "module_base/host_entries.h"

namespace vornel {

ModuleBase::ModuleBase(HostCallback hostCallback, std::int32_t hostValue) noexcept
    : callback(hostCallback), descriptor{&ModuleBase::emptyProcess, {0, 0, 0}} {
  // Fields not assigned below stay zero.
  std::memset(&record, 0, sizeof record);
  record.magic = kHostRecordMagic;
  record.version = kHostRecordVersion;
  record.hostValue = hostValue;
  // The entries cast this untyped pointer back to ModuleBase*, so it must be stored as exactly
  // that type.
  record.instance = this;
  record.dispatch = &dispatcherEntry;
  record.process = &ModuleBase::emptyProcess;
  record.event = &eventEntry;
}

ModuleBase::~ModuleBase() { delete pinTable; }

void ModuleBase::onPinStateChange(Pin&) noexcept {}
// An override that does not build the table leaves it null, and pin state changes are then
// dropped.
void ModuleBase::open() noexcept { buildPinTable(); }
void ModuleBase::close() noexcept {}
void ModuleBase::reservedHook(std::int32_t, std::int32_t) noexcept {}
void ModuleBase::setSampleRate(float rate) noexcept { sampleRate = rate; }
void ModuleBase::setBlockSize(std::int32_t size) noexcept { blockSize = size; }
float ModuleBase::getSampleRate() noexcept { return sampleRate; }
std::int32_t ModuleBase::getBlockSize() noexcept { return blockSize; }
// False becomes the answer 0 in dispatch, so without an override no pin is described.
bool ModuleBase::getPinProperties(std::int32_t, PinDescription*) noexcept { return false; }
bool ModuleBase::reservedQuery1(std::int32_t) noexcept { return false; }
bool ModuleBase::reservedQuery2(std::int32_t) noexcept { return false; }
void ModuleBase::onCommand8() noexcept {}
void ModuleBase::onCommand8Index(std::int32_t) noexcept {}
void ModuleBase::onValueEvent(std::int32_t, std::int32_t, std::int16_t) noexcept {}
void ModuleBase::onCommand12(std::int32_t, std::int32_t, void*) noexcept {}

void SEM_CALL ModuleBase::emptyProcess(void*, std::int32_t, std::int32_t) {}

std::intptr_t ModuleBase::callHost(HostRequest request, std::int32_t index, std::int32_t value,
                                   void* pointer, float opt) noexcept {
  if (callback == nullptr) return 0;
  return callback(&record, static_cast<std::int32_t>(request), index, value, pointer, opt);
}

void ModuleBase::setProcessFunction(const ProcessDescriptor& next) noexcept {
  const bool sameRoutine = descriptor.routine == next.routine;
  const bool sameWords = std::memcmp(descriptor.words, next.words, sizeof next.words) == 0;
  // Words do not count for a null routine: going from null with {0, 0, 0} to null with {1, 0, 0}
  // returns here, and the new words are not stored.
  if (sameRoutine && (next.routine == nullptr || sameWords)) return;
  descriptor = next;
  record.process = next.routine;
  // Sent last, so a host that reads the record or descriptor during the callback finds the new
  // routine.
  callHost(HostRequest::ProcessChanged);
}

}  // namespace vornel

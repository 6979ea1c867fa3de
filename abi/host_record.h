#pragma once

#include <cstddef>
#include <cstdint>

#include "abi/calling_convention.h"
#include "abi/host_event.h"
#include "abi/process_descriptor.h"

namespace vornel {

struct HostRecord;

// Runs one host command on the instance the record belongs to. The command numbers are those of
// HostCommand; the result is command-specific and address-sized (command 13 answers an address).
using DispatcherEntry = std::intptr_t(SEM_CALL*)(HostRecord* record, std::int32_t command,
                                                 std::int32_t index, std::int32_t value,
                                                 void* pointer, float opt);

// Delivers one event; the event record is the host's and is only read during the call.
using EventEntry = void(SEM_CALL*)(void* instance, HostEvent* event);

inline constexpr std::int32_t kHostRecordMagic = 0x5345504C;  // bytes "LPES" in memory
inline constexpr std::int32_t kHostRecordVersion = 1;

// The record through which the host reaches one instance. It is embedded in the instance, so its
// address identifies the instance and it ceases to exist when command 1 destroys the instance.
// The module writes every field at construction; afterwards only `process` changes, and it always
// equals the routine of the instance's current ProcessDescriptor.
struct HostRecord {
  std::int32_t magic;        // kHostRecordMagic
  std::int32_t version;      // kHostRecordVersion
  std::int32_t hostValue;    // the host's own value from makeModule; never read by the module
  void* instance;            // the owning module; first argument of the process and event entries
  std::int32_t reserved0;    // 0
  DispatcherEntry dispatch;  // commands
  ProcessRoutine process;    // sample blocks
  EventEntry event;          // events
  std::int32_t reserved[4];  // 0
};

static_assert(offsetof(HostRecord, version) == 4);
static_assert(offsetof(HostRecord, hostValue) == 8);
#if SEM_ADDRESSES_ARE_32_BIT
static_assert(offsetof(HostRecord, magic) == 0);
static_assert(offsetof(HostRecord, instance) == 12);
static_assert(offsetof(HostRecord, reserved0) == 16);
static_assert(offsetof(HostRecord, dispatch) == 20);
static_assert(offsetof(HostRecord, process) == 24);
static_assert(offsetof(HostRecord, event) == 28);
static_assert(offsetof(HostRecord, reserved) == 32);
static_assert(sizeof(HostRecord) == 4 * 4 + 4 * 4 + 16);
#endif

}  // namespace vornel

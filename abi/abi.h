#pragma once

// The host contract, abi/: the records and numbers that the host and a module library share,
// header-only and free of any module's code, for the library, semhost and the fuzz targets alike.
// Every record is plain data with fixed-width fields, its 32-bit layout proven by static_assert:
//   calling_convention.h  SEM_CALL, the C convention of every routine that crosses the boundary
//   entry_points.h        the two exported functions: getModuleProperties, makeModule
//   module_properties.h   ModuleProperties, filled by getModuleProperties
//   host_record.h         HostRecord, the instance's record: dispatcher, process and event entries
//   host_command.h        HostCommand, the dispatcher's command numbers
//   host_callback.h       HostCallback, through which a module sends requests
//   host_request.h        HostRequest, the request numbers, and the path buffer's size
//   pin_description.h     PinDescription, directions, data types and flag bits
//   pin_state.h           PinState, as type-0 events report it
//   host_event.h          HostEvent and its types
//   process_descriptor.h  ProcessDescriptor, the process routine, and command 13's answer

#include "abi/calling_convention.h"
#include "abi/entry_points.h"
#include "abi/host_callback.h"
#include "abi/host_command.h"
#include "abi/host_event.h"
#include "abi/host_record.h"
#include "abi/host_request.h"
#include "abi/module_properties.h"
#include "abi/pin_description.h"
#include "abi/pin_state.h"
#include "abi/process_descriptor.h"

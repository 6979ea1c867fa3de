#pragma once

// SEM_CALL marks every routine that crosses the host boundary: the exported functions, the
// entries of HostRecord, the process routines, the event routines and HostCallback. Hosts of
// this ABI call them with the C calling convention (caller cleans the stack); on 32-bit x86 the
// convention is spelled out so that a compiler default such as -mrtd cannot change it.
#if defined(__i386__) || defined(_M_IX86)
#define SEM_CALL __attribute__((cdecl))
#else
#define SEM_CALL
#endif

// Every shared record below is plain data laid out for the host. On 32-bit targets each record
// has exactly the documented layout: 32-bit little-endian fields, 32-bit addresses and no gaps.
// On 64-bit targets addresses take their native width and the other fields keep their widths.
#if defined(__i386__) || defined(_M_IX86)
#define SEM_ADDRESSES_ARE_32_BIT 1
#else
#define SEM_ADDRESSES_ARE_32_BIT 0
#endif

#pragma once

#include <cstdint>

namespace semhost {

// When every check runs in this one process (--in-process): makes a crash of the module during a
// check end the run with a FAIL line naming that check (and the round's seed) instead of dying
// silently: a fatal signal on Linux, an unhandled exception on Windows. The process then exits
// with status 1, without a summary or reports.
void installCrashReport(std::uint64_t seed);

// The check running now; its name must outlive the run (a string literal).
void setRunningCheck(const char* name);

}  // namespace semhost

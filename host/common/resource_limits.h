#pragma once

#include <cstdint>
#include <memory>

namespace semhost {

// What a process that gives module code values of every range may use; 0 is no limit.
struct ResourceLimits {
  std::uint64_t memoryBytes = 0;  // Linux: address space; Windows: committed memory
  std::uint64_t fileBytes = 0;    // each file written (Linux only: Windows has no such limit)
  std::uint32_t cpuSeconds = 0;   // CPU time from now on (Windows: user time)

  bool any() const { return memoryBytes != 0 || fileBytes != 0 || cpuSeconds != 0; }
};

// Holds this process to `limits` while it lives, and gives back the earlier ones at its end.
// Linux lowers the soft limits (never raised above the hard ones) and ignores SIGXFSZ, so that a
// write past the file limit fails with an error the module sees. Windows puts the process in a
// job object of its own (once; a process never leaves its job) and lifts the job's limits at
// the end; where the process cannot join one, nothing is limited (see applied()).
class LimitedProcess {
 public:
  explicit LimitedProcess(const ResourceLimits& limits);
  ~LimitedProcess();
  LimitedProcess(const LimitedProcess&) = delete;
  LimitedProcess& operator=(const LimitedProcess&) = delete;
  bool applied() const { return applied_; }

 private:
  bool applied_ = false;
  struct Saved;
  std::unique_ptr<Saved> saved_;  // what the constructor changed, to restore
};

#if !defined(_WIN32)
// Makes the soft limits of memory, file size and CPU time hard ones too, for good, so that code
// in this process cannot raise them again (the CPU's hard limit a second later, so that SIGXCPU
// names the overrun first). For a child that ends with its work.
void makeLimitsFirm();
#else
// A new job object whose processes are held to `limits` (the memory each commits, the user time
// each takes) and are killed when its last handle closes; null with the system's error left.
void* limitedJob(const ResourceLimits& limits);
#endif

}  // namespace semhost

#pragma once

// Linux builds of the unit tests link with --wrap=fsync and --wrap=renameat: the module's calls of
// them go through the test's wrappers, which pass them on and, while a TracedCalls scope exists,
// note each one with the paths it acts on.
#if defined(__linux__)

#include <string>
#include <vector>

// While it exists, every fsync(fd) of the module's is noted as "fsync PATH" and every
// renameat(...) as "rename FROM TO", with the paths the kernel gives for the descriptors.
class TracedCalls {
 public:
  TracedCalls();
  ~TracedCalls();
  TracedCalls(const TracedCalls&) = delete;
  TracedCalls& operator=(const TracedCalls&) = delete;

  const std::vector<std::string>& calls() const;
};

#endif

#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace semhost {

// Which module type of a library a command hosts, and the pin count semhost reports to it.
struct ModuleChoice {
  std::int32_t moduleIndex = 0;          // --module INDEX
  std::optional<std::int32_t> pinCount;  // --pin-count N; unset: the entries the descriptions fill
};

// The most pins semhost reports with --pin-count: every entry may get a buffer of a block.
inline constexpr std::int32_t kMostPinCount = 256;

// Adds --module INDEX (0 to 1023) and, where `withPinCount`, --pin-count N (0 to kMostPinCount).
void addModuleOptions(CLI::App& app, ModuleChoice& choice, bool withPinCount = true);

// Where the trace of every call between semhost and the module goes.
struct TraceChoice {
  std::string path;   // --trace FILE: "" = no trace, "-" = standard error
  bool json = false;  // --trace-format json
};

// Adds --trace FILE and --trace-format text|json; `existingFile` ends --trace's help, saying what
// becomes of a file that exists (as of the command's other outputs).
void addTraceOptions(CLI::App& app, TraceChoice& choice, const std::string& existingFile);

// Adds --at SECONDS PIN=VALUE (repeatable), read into `changes` as pairs of its two words.
void addAtOption(CLI::App& app, std::vector<std::string>& changes, const std::string& help);

}  // namespace semhost

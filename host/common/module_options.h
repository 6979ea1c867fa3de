#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <optional>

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

}  // namespace semhost

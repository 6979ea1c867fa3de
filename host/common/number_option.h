#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace semhost {

// The value of a command-line option that takes a number, read whole (strict_number.h). Every
// other text throws one form of UserError: `OPTION takes WHAT, not "TEXT"`.

// A finite number.
double finiteNumberOption(const std::string& option, const std::string& text);

// A whole number from `lowest` to `highest`.
std::int64_t wholeNumberOption(const std::string& option, const std::string& text,
                               std::int64_t lowest, std::int64_t highest);

// A whole number from 0 to 2^64 - 1.
std::uint64_t unsignedNumberOption(const std::string& option, const std::string& text);

// The --block option of apply and bench: a whole number from 1 to 1048576.
std::int32_t blockSizeOption(const std::string& text);

// Adds an option whose number semhost reads itself, whole, through `read` (one of the above):
// CLI11 would take "4 " as no number and "-1" as a huge unsigned one.
template <typename Read>
CLI::Option* addNumberOption(CLI::App& app, const std::string& name, const std::string& help,
                             Read read) {
  return app.add_option_function<std::string>(name, read, help)->type_name("NUMBER");
}

// --call-timeout-ms: the longest a call into the module may take, 1 ms to a day; 0 (no limit)
// until given.
void addCallTimeoutOption(CLI::App& app, std::uint32_t& milliseconds);

// The error of an option's value that is not what it takes (`what`: "a number", "rates in Hz").
[[noreturn]] void refuseOptionValue(const std::string& option, const std::string& what,
                                    const std::string& text);

}  // namespace semhost

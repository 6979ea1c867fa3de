#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/commands/validate/checks/check.h"
#include "host/common/module_options.h"
#include "host/common/supervised_child.h"

namespace CLI {
class App;
}

namespace semhost {

// What `semhost validate` was asked to do; see its --help for the meaning of each option.
struct ValidateOptions {
  std::string modulePath;
  // The module type the checks make instances of; unset: every type of the library in turn.
  std::optional<std::int32_t> moduleIndex;
  bool list = false;
  std::vector<std::string> only;  // check names; empty = every check of the strictness
  std::vector<std::string> skip;
  std::optional<std::uint64_t> seed;  // of the first round; unset = a fresh one
  std::uint32_t repeat = 1;           // rounds, each with a new seed
  std::vector<std::int32_t> blockSizes = {0, 1, 2, 3, 7, 31, 64, 255, 1000, 1023, 4097, 8192};
  // The first is the rate of the checks that run at one rate.
  std::vector<double> sampleRates = {44100.0, 8000.0,  11025.0,  22050.0,  32000.0, 48000.0,
                                     88200.0, 96000.0, 176400.0, 192000.0, 44099.5};
  std::uint32_t strictness = 2;
  std::uint32_t timeoutMs = 30000;     // the longest checks at strictness 3 under wine take seconds
  std::uint32_t callTimeoutMs = 2000;  // one call into the module; 0 = no limit
  bool bitExact = false;
  bool inProcess = false;
  std::string reportPath;  // JSON, "" = none
  std::string junitPath;   // JUnit XML, "" = none
  TraceChoice trace;       // the calls of the one check --only names
  // Set by a Windows semhost for the second semhost it starts to run one check: the directory
  // holding that check's scratch files and the file its result goes to.
  std::string childDirectory;
  bool surveyTypes = false;  // the second semhost also writes the library's module types
};

// The largest block size and sample rate validate takes.
inline constexpr std::int32_t kLargestBlockSize = 65536;
inline constexpr double kHighestSampleRate = 10e6;

// Registers validate's arguments on its subcommand. Numbers are read whole (spaces around them
// allowed); a malformed or out-of-range one is a CLI::ValidationError naming the option.
void addValidateOptions(CLI::App& validate, ValidateOptions& options);

// What the process of `check` may take: the whole check, each call into the module and, for a
// check marked limited, the resources of resourceLimits.
ChildLimits checkLimits(const ValidateOptions& options, const Check& check);

// What a check that gives a module values of every range may use: 1 GiB of memory (none under a
// sanitizer, which reserves far more address space), 256 MiB per file written (on Linux), and
// the CPU time of the check's timeout.
ResourceLimits resourceLimits(const ValidateOptions& options);

// The text of a list option that reads back as the same values, for the second semhost.
std::string blockSizesText(const std::vector<std::int32_t>& sizes);
std::string sampleRatesText(const std::vector<double>& rates);

}  // namespace semhost

/*
 * Declares the command line of validate and turns its text into a ValidateOptions. Numbers and
 * lists arrive as raw text in callbacks, which parse them, check their range and only then store
 * them, so a refused value never reaches the options. The list printers serve the help text here
 * and give text that the list parsers read back. The limits for a check's process are derived from
 * the finished options, so they are to be asked for after parsing.
 */
#include "host/commands/validate/validate_options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "host/common/number_option.h"
#include "host/common/strict_number.h"
#include "host/hosting/allocation_count.h"

namespace semhost {

namespace {

// Keeps empty items, so that the callers' number parsers judge them instead of their vanishing:
// "64,,128" gives "64", "" and "128", and an empty text gives one empty item.
std::vector<std::string> splitAtCommas(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    items.push_back(text.substr(start, comma - start));
  }
  // After a trailing comma start equals text.size(), where substr gives an empty string and does
  // not throw.
  items.push_back(text.substr(start));
  return items;
}

std::vector<std::int32_t> blockSizeList(const std::string& text) {
  std::vector<std::int32_t> sizes;
  for (const std::string& item : splitAtCommas(text)) {
    const auto size = parseWholeNumber(item, 0, kLargestBlockSize);
    if (!size) {
      // The dereference of size below relies on this call not returning.
      refuseOptionValue(
          "--block-sizes",
          "whole numbers from 0 to " + std::to_string(kLargestBlockSize) + " separated by commas",
          item);
    }
    // The range check above caps the value at 65536, so the narrowing loses nothing.
    sizes.push_back(static_cast<std::int32_t>(*size));
  }
  return sizes;
}

std::vector<double> sampleRateList(const std::string& text) {
  std::vector<double> rates;
  for (const std::string& item : splitAtCommas(text)) {
    const auto rate = parseFiniteNumber(item);
    // The negated comparison refuses zero and negative rates, and would refuse a NaN too, which
    // "*rate <= 0.0" would let through.
    if (!rate || !(*rate > 0.0) || *rate > kHighestSampleRate) {
      // The upper bound is spelled out here, so it must change together with kHighestSampleRate;
      // std::to_string would print that double with six decimals.
      refuseOptionValue("--sample-rates",
                        "rates in Hz above 0 and up to 10000000 separated by commas", item);
    }
    rates.push_back(*rate);
  }
  return rates;
}

}  // namespace

std::string blockSizesText(const std::vector<std::int32_t>& sizes) {
  std::string text;
  for (std::int32_t size : sizes) text += (text.empty() ? "" : ",") + std::to_string(size);
  return text;
}

std::string sampleRatesText(const std::vector<double>& rates) {
  std::string text;
  for (double rate : rates) {
    char digits[32];
    // to_chars without a precision writes the shortest digits that read back as the same double,
    // such as "44099.5", whatever the locale. It writes no terminator, hence the string built from
    // the range up to end.
    const auto end = std::to_chars(digits, digits + sizeof digits, rate).ptr;
    text += (text.empty() ? "" : ",") + std::string(digits, end);
  }
  return text;
}

// The callbacks hold o by reference and run during parsing, so o must outlive the parse. The
// defaults shown in the help are read from o now, so it must still hold them when this is called.
void addValidateOptions(CLI::App& validate, ValidateOptions& o) {
  validate.add_option("MODULE", o.modulePath, "Path of the module library")->type_name("FILE");
  // The callback runs only when the option is given; otherwise moduleIndex stays unset, which is
  // what selects every type.
  addNumberOption(validate, "--module",
                  "The module type whose instances the checks make, by its index from 0 "
                  "(default: every type of the library in turn)",
                  [&o](const std::string& text) {
                    o.moduleIndex =
                        static_cast<std::int32_t>(wholeNumberOption("--module", text, 0, 1023));
                  });
  validate.add_flag("--list", o.list,
                    "List the checks, each with one line of what it proves, and run none");
  // Without allow_extra_args(false) a vector option would go on taking the words after it, MODULE
  // included. With it, "--only a,b FILE" gives two names and leaves FILE as the module.
  validate
      .add_option("--only", o.only,
                  "Run only these checks (repeat the option or separate names by commas), "
                  "whatever their strictness")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name("NAME");
  validate.add_option("--skip", o.skip, "Leave these checks out")
      ->delimiter(',')
      ->allow_extra_args(false)
      ->type_name("NAME");
  validate
      .add_option_function<std::string>(
          "--seed",
          [&o](const std::string& text) { o.seed = unsignedNumberOption("--seed", text); },
          "Seed of the first round's random choices (default: a fresh one; printed on every run)")
      ->type_name("N");
  validate
      .add_option_function<std::string>(
          "--repeat",
          [&o](const std::string& text) {
            o.repeat = static_cast<std::uint32_t>(wholeNumberOption("--repeat", text, 1, 10000));
          },
          "Run the checks this many times, each round with a new seed (printed)")
      ->type_name("N");
  // A given list replaces the default one whole; nothing is merged.
  validate
      .add_option_function<std::string>(
          "--block-sizes", [&o](const std::string& text) { o.blockSizes = blockSizeList(text); },
          "Block sizes for the checks that run blocks of every size, separated by commas "
          "(default " +
              blockSizesText(o.blockSizes) + ")")
      ->type_name("LIST");
  validate
      .add_option_function<std::string>(
          "--sample-rates", [&o](const std::string& text) { o.sampleRates = sampleRateList(text); },
          "Sample rates in Hz, separated by commas: sample-rates runs each, the other checks the "
          "first (default " +
              sampleRatesText(o.sampleRates) + ")")
      ->type_name("LIST");
  // selectChecks runs the checks whose own strictness is at most this number, unless --only names
  // some.
  validate
      .add_option_function<std::string>(
          "--strictness",
          [&o](const std::string& text) {
            o.strictness =
                static_cast<std::uint32_t>(wholeNumberOption("--strictness", text, 1, 3));
          },
          "1: the contract checks, quick; 2: every check (the default); 3: long storms and state "
          "round trips")
      ->type_name("1..3");
  validate
      .add_option_function<std::string>(
          "--timeout-ms",
          [&o](const std::string& text) {
            o.timeoutMs =
                static_cast<std::uint32_t>(wholeNumberOption("--timeout-ms", text, 1, 3600000));
          },
          "Time each check may take in its own process before it fails as timed out (default " +
              std::to_string(o.timeoutMs) + ")")
      ->type_name("MS");
  // Unlike --timeout-ms, whose range starts at 1, this one accepts 0, which turns the limit off.
  validate
      .add_option_function<std::string>(
          "--call-timeout-ms",
          [&o](const std::string& text) {
            o.callTimeoutMs = static_cast<std::uint32_t>(
                wholeNumberOption("--call-timeout-ms", text, 0, 3600000));
          },
          "Time one call into the module may take before its check fails naming the call; a "
          "check with much to do is not failed for its length (default " +
              std::to_string(o.callTimeoutMs) + ", 0: no limit)")
      ->type_name("MS");
  validate.add_flag("--bit-exact", o.bitExact,
                    "float-modes fails, not warns, when an output's bits differ under another "
                    "floating-point mode (for modules that copy bits)");
  validate.add_flag("--in-process", o.inProcess,
                    "Run every check in this one process, without timeouts (for a debugger): a "
                    "crash then ends the run; parameter-storm's limits on memory and CPU time (and "
                    "file size on Linux) hold this process while it runs");
  validate
      .add_option("--report", o.reportPath,
                  "Also write every check's name, result, reason, seed and time to this JSON "
                  "file, replacing one that exists")
      ->type_name("FILE");
  validate
      .add_option("--junit", o.junitPath,
                  "Also write the results as JUnit XML to this file, replacing one that exists")
      ->type_name("FILE");
  addTraceOptions(validate, o.trace, "a file that exists is replaced, as --report and --junit are");
  // An empty group hides an option from the help. A directory given here makes runValidate run the
  // single check that --only names and return its status.
  validate.add_option("--child-dir", o.childDirectory)->group("");
  validate.add_flag("--child-survey", o.surveyTypes)->group("");
}

ChildLimits checkLimits(const ValidateOptions& options, const Check& check) {
  ChildLimits limits;
  limits.totalMs = options.timeoutMs;
  limits.callMs = options.callTimeoutMs;
  // A check not marked limited keeps the default resources of ChildLimits.
  if (check.limited) limits.resources = resourceLimits(options);
  return limits;
}

ResourceLimits resourceLimits(const ValidateOptions& options) {
  ResourceLimits limits;
  // The cast comes before the shift so that it is done in 64 bits. In a sanitizer build
  // memoryBytes keeps its default.
  if constexpr (!SEMHOST_SANITIZER_ALLOCATOR) limits.memoryBytes = std::uint64_t{1} << 30;
  limits.fileBytes = std::uint64_t{256} << 20;
  // Whole seconds, rounded down and then one added, so the limit is never 0 and always exceeds the
  // timeout: 30000 ms gives 31 s, 500 ms gives 1 s.
  limits.cpuSeconds = options.timeoutMs / 1000 + 1;
  return limits;
}

}  // namespace semhost

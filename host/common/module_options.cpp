/*
 * Declares command-line options shared by commands and stores their values in structures the
 * caller owns. The options keep references to those structures, so they must outlive the parsing
 * of app.
 */
#include "host/common/module_options.h"

#include <string>

#include "host/common/number_option.h"

namespace semhost {

void addModuleOptions(CLI::App& app, ModuleChoice& choice, bool withPinCount) {
  addNumberOption(
      app, "--module", "The module type of the library to host, by its index from 0 (default 0)",
      [&choice](const std::string& t) {
        // The range is checked before the cast, so the value fits 32 bits; other text throws
        // UserError.
        choice.moduleIndex = static_cast<std::int32_t>(wholeNumberOption("--module", t, 0, 1023));
      });
  if (!withPinCount) return;
  addNumberOption(app, "--pin-count",
                  "The pin count semhost reports to the module (request 14), 0 to " +
                      std::to_string(kMostPinCount) +
                      "; more than the descriptions fill repeats the last one where it has the "
                      "repeat bit (default: the entries the descriptions fill)",
                  [&choice](const std::string& t) {
                    // Assigning makes the optional hold a value, so a given 0 stays distinct from
                    // an option left out.
                    choice.pinCount = static_cast<std::int32_t>(
                        wholeNumberOption("--pin-count", t, 0, kMostPinCount));
                  });
}

void addTraceOptions(CLI::App& app, TraceChoice& choice, const std::string& existingFile) {
  app.add_option("--trace", choice.path,
                 "Write every call between semhost and the module to this file, one line each "
                 "(\"-\": standard error, as it happens): commands, events, requests with "
                 "semhost's answers, process calls (the first three, then one per second); " +
                     existingFile);
  // The IsMember check runs before this callback, so a format other than "json" here is "text".
  app.add_option_function<std::string>(
         "--trace-format", [&choice](const std::string& format) { choice.json = format == "json"; },
         "text (the default) or json: one JSON object per line")
      ->check(CLI::IsMember({"text", "json"}));
}

// Each use takes two words, and TakeAll keeps those of every use in one flat list: --at 0.5 3=1
// --at 2 3=0 gives "0.5", "3=1", "2", "3=0".
void addAtOption(CLI::App& app, std::vector<std::string>& changes, const std::string& help) {
  app.add_option("--at", changes, help)
      ->expected(2)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("SECONDS PIN=VALUE");
}

}  // namespace semhost

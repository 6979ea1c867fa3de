#include <iostream>

#include <CLI/CLI.hpp>

#include "host/info_command.h"
#include "host/module_library.h"

namespace {

// Exit status for a usage error or a module that cannot be loaded.
constexpr int kUsageError = 2;

int loadAndRun(const std::string& path, int (*command)(semhost::ModuleLibrary&, std::ostream&)) {
  std::string error;
  auto library = semhost::ModuleLibrary::load(path, error);
  if (library == nullptr) {
    std::cerr << "semhost: " << error << '\n';
    return kUsageError;
  }
  return command(*library, std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"semhost: inspect, validate and render modules of this host ABI without the host"};
  app.require_subcommand(1);
  std::string modulePath;
  CLI::App* info = app.add_subcommand("info", "Print a module's properties and its pins");
  info->add_option("MODULE", modulePath, "Path of the module library (e.g. Module.sem)")
      ->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  }
  if (info->parsed()) return loadAndRun(modulePath, &semhost::runInfo);
  return kUsageError;
}

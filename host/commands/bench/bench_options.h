#pragma once

#include <CLI/CLI.hpp>

#include "host/commands/bench/bench_command.h"

namespace semhost {

// The options of `semhost bench`, read into `options`.
void addBenchOptions(CLI::App& bench, BenchOptions& options);

}  // namespace semhost

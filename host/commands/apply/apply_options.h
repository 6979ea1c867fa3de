#pragma once

#include <CLI/CLI.hpp>

#include "host/commands/apply/apply_command.h"

namespace semhost {

// The options of `semhost apply`, read into `options`.
void addApplyOptions(CLI::App& apply, ApplyOptions& options);

}  // namespace semhost

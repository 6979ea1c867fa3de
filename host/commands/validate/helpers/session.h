#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/hosting/module_host.h"

namespace semhost {

// Plays what a host does with a started instance in a short session: its audio inputs announced
// as streaming, blocks of a test signal, every float, enumeration and text pin changed to a few
// values of its type, and more blocks. After each step `between` is given the step's name; the
// session stops at the first non-empty answer and gives it back. Blocks fit 64 samples.
std::string playSession(ModuleHost& host, std::uint64_t seed,
                        const std::function<std::string(const std::string& step)>& between);

}  // namespace semhost

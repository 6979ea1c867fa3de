#pragma once

#include <memory>
#include <string>

#include "host/module_host.h"
#include "host/validate/check.h"

namespace semhost {

// How the checks set up an instance.
struct InstanceSetup {
  float sampleRate = 44100.0f;
  std::int32_t blockSize = 1024;
  std::int32_t bufferCapacity = 8192;
};

// An instance made and started as a host starts one, its data file names resolved in the
// context's scratch directory (descriptions, buffers connected,
// sample rate, block size, open), after which every pin that is not an audio stream is reported
// once at its default value (the host's initial report). Null when makeModule refuses.
std::unique_ptr<ModuleHost> startInstance(CheckContext& context, const InstanceSetup& setup = {});

// Reports every settable pin at its default; pins whose default does not parse are left alone.
void reportDefaults(ModuleHost& host);

}  // namespace semhost

#pragma once

#include "queue_module/engine/engine_path.h"

namespace vornel {

// Runs the engine on `path` (which the CPU must run) while it lives, and on the path it ran
// before afterwards.
class EnginePathScope {
 public:
  explicit EnginePathScope(EnginePath path) : previous_(enginePath) { enginePath = path; }
  ~EnginePathScope() { enginePath = previous_; }
  EnginePathScope(const EnginePathScope&) = delete;
  EnginePathScope& operator=(const EnginePathScope&) = delete;

 private:
  EnginePath previous_;
};

}  // namespace vornel

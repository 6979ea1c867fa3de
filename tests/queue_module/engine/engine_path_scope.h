#pragma once

#include "queue_module/engine/engine_path.h"

namespace vornel {

// Runs the engine on `path` (which the CPU must run), or through another build's `entry`, while it
// lives, through the engine's selector, and on the path it ran before afterwards.
class EnginePathScope {
 public:
  explicit EnginePathScope(engine::Path path) : previous_(engine::selectedPath()) {
    engine::selectPath(path);
  }
  explicit EnginePathScope(engine::GroupsEntry entry) : previous_(engine::selectedPath()) {
    engine::runEntryInstead(entry);
  }
  ~EnginePathScope() { engine::selectPath(previous_); }
  EnginePathScope(const EnginePathScope&) = delete;
  EnginePathScope& operator=(const EnginePathScope&) = delete;

 private:
  engine::Path previous_;
};

}  // namespace vornel

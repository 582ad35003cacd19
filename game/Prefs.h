// The progress store as game components reach it: through the engine that owns their scene.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/store/ProgressStore.h"

namespace game {

inline engine::ProgressStore& prefs(const engine::Component& component) {
  return component.engine().service<engine::ProgressStore>();
}

}  // namespace game

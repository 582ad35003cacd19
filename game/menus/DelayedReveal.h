// Keeps `content` hidden for the first `delay` seconds of real time each time its object comes
// on, so a loading panel of a load that is over in a few frames never flashes "Loading 0%".
// The object itself (which swallows taps) is on from the first frame.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class DelayedReveal : public engine::Component {
 public:
  static constexpr const char* kTypeName = "DelayedReveal";
  static void describe(engine::TypeBuilder<DelayedReveal>& t) {
    t.field("content", &DelayedReveal::content).field("delay", &DelayedReveal::delay);
  }

  engine::Ref<engine::SceneObject> content;
  float delay = 0.3f;

  void onEnable() override;
  void update() override;

 private:
  float shownFor_ = 0.0f;
};

}  // namespace game

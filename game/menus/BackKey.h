// What the phone's back button (Escape on a desktop) does on a screen: runs `onBack` when the
// key goes down, unless one of `blockers` (an open dialog, a loading panel) is on screen; a
// dialog closes itself on the key's release (GoAwayAtEscapeKey), so one press does one thing.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class BackKey : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BackKey";
  static void describe(engine::TypeBuilder<BackKey>& t) {
    t.field("blockers", &BackKey::blockers).field("onBack", &BackKey::onBack);
  }

  std::vector<engine::Ref<engine::SceneObject>> blockers;
  engine::EventList onBack;

  void update() override;
};

}  // namespace game

// What the phone's back button (Escape on a desktop) does on a screen: runs `onBack` when the
// key goes down, unless one of `blockers` (an open dialog, a loading panel) was on screen. The
// state that counts is the one at the end of the previous frame, so a dialog that one press
// opens or closes never passes the same press on to the screen under it.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Input;
}

namespace game {

class BackKey : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BackKey";
  static void describe(engine::TypeBuilder<BackKey>& t) {
    t.field("blockers", &BackKey::blockers).field("onBack", &BackKey::onBack);
  }

  std::vector<engine::Ref<engine::SceneObject>> blockers;
  engine::EventList onBack;

  void onEnable() override { ready_ = false; }
  void start() override;
  void update() override;
  void afterUpdate() override;

 private:
  const engine::Input* input_ = nullptr;  // resolved at start: the key is read every frame
  bool ready_ = false;                    // on screen for a whole frame
  bool blocked_ = false;                  // a blocker was on screen at the end of the last frame
};

}  // namespace game

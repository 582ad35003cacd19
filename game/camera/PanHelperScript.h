// The pan proxy: an object the rig creates while the user pans, moved along the ground by middle-
// button drags as if the ground were grabbed; the rig pivot follows it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"

namespace engine {
class Input;
}  // namespace engine

namespace game {

class PanHelperScript : public engine::Component {
 public:
  static constexpr const char* kTypeName = "PanHelperScript";
  static void describe(engine::TypeBuilder<PanHelperScript>& t);

  engine::Vec3 dragOrigin{0.0f};  // pointer position at the last step, screen pixels
  float dis = 0.0f;               // pointer travel in the last step, pixels
  float dragSpeed = 8.0f;         // replaced by the rig's panSpeed
  float rotY = 0.0f;              // the view's yaw, degrees, given by the rig
  engine::Ref<engine::Camera> cam;

  void start() override;
  void update() override;

 private:
  const engine::Input* input_ = nullptr;  // resolved at start: the pointer is read every frame
};

}  // namespace game

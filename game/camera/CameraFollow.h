// The gameplay camera: follows a target from a fixed offset, previews the first enemy when a
// level starts, and carries out one-second moves to marker views while holding the joystick.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class CameraFollow : public engine::Component {
 public:
  static constexpr const char* kTypeName = "CameraFollow";
  static void describe(engine::TypeBuilder<CameraFollow>& t);

  // The camera the enemies redirect; the last one created.
  static engine::Ref<CameraFollow> instance;

  engine::Ref<engine::SceneObject> Joystick;
  engine::Ref<engine::SceneObject> btn;
  float distance = -5.5f;     // along world Z from the target; negative is behind it
  float hight = 8.0f;         // above the target
  float smoothFactor = 0.0f;  // fraction of the way covered per frame, 0..1, frame-rate bound
  bool isFollowing = false;
  bool lookAt = false;
  engine::Ref<engine::SceneObject> player;  // the follow target, whatever object that is
  engine::Ref<engine::SceneObject> topPos;
  engine::Ref<engine::SceneObject> defPos;
  engine::Ref<engine::SceneObject> groundpos;

  void awake() override;
  void start() override;
  void update() override;

  // Follows `t` from 0.5 s on, and the first player object 1.5 s after that.
  void targetPos(engine::SceneObject* t);
  // A guard has the player: previews still waiting leave the camera's target (and the stick)
  // as they are from now on.
  void endPreview();
  // A one-second move to the top view; following stops.
  void SoundToggle();
  // A one-second move to the ground view; following stops.
  void gound();
  // Following again, with the rotation of defPos at once; the joystick is held for 1 s.
  void PlayerFollow();
  // A one-second move to the marker's position and rotation; following is left as it is.
  void SetDefaultCameraPosition(engine::SceneObject* pos);

  engine::Routine waitTime(engine::Ref<engine::SceneObject> t);
  // The preview at a level's start: it waits for the briefing to close, and the stick waits
  // for the preview, so nobody walks while the camera is away.
  engine::Routine startPreview(engine::Ref<engine::SceneObject> t);
  engine::Routine delay();
  engine::Routine LerpPosition(engine::Vec3 goal, float duration);
  engine::Routine LerpRotation(engine::Quat goal, float duration);

 private:
  void moveTo(const engine::SceneObject* marker);
  void setShown(const engine::Ref<engine::SceneObject>& object, bool on);
  // The preview's hand-back to the first player object; false once a guard has the player.
  bool returnToPlayer();

  bool previewEnded_ = false;
};

// Spherical interpolation of two points taken as vectors from the origin: the direction turns
// by `t` of the angle between them and the length moves by `t` of the difference; t is clamped
// to 0..1 and its ends give the inputs exactly.
engine::Vec3 slerpPoints(const engine::Vec3& from, const engine::Vec3& to, float t);

}  // namespace game

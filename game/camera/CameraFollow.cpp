// The follow camera. Timed moves run as routines beside the per-frame follow step; since
// routines resume after every component's update, a running move has the last word each frame.
#include "game/camera/CameraFollow.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

namespace {
// In seconds. kPreviewDelay and kPreviewHold are shared by waitTime and startPreview, so changing
// either one alters both the redirect to a given target and the preview at level start.
constexpr double kPreviewDelay = 0.5;
constexpr double kPreviewHold = 1.5;
constexpr double kJoystickHold = 1.0;
constexpr float kMoveSeconds = 1.0f;

// Any unit vector at right angles to the unit vector `n`.
engine::Vec3 perpendicular(const engine::Vec3& n) {
  // A cross product with a nearly parallel vector comes out close to zero and can't be normalised.
  // Once |n.x| reaches 0.9, |n.y| is at most about 0.44, so the Y axis is well clear of n.
  const engine::Vec3 other = std::abs(n.x) < 0.9f ? engine::Vec3(1, 0, 0) : engine::Vec3(0, 1, 0);
  return glm::normalize(glm::cross(n, other));
}
}  // namespace

// Turns the direction and blends the length separately. From (2,0,0) to (0,0,4) at t = 0.5 the
// length is 3 and the turn 45 of 90 degrees, giving about (2.12, 0, 2.12); a straight blend would
// cut the corner at (1,0,2).
engine::Vec3 slerpPoints(const engine::Vec3& from, const engine::Vec3& to, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  if (t == 0.0f) return from;
  if (t == 1.0f) return to;
  const float fromLength = glm::length(from);
  const float toLength = glm::length(to);
  constexpr float kTiny = 1e-6f;
  // A point at the origin has no direction, and the divisions below would blow up, so the blend is
  // straight.
  if (fromLength < kTiny || toLength < kTiny) return from + (to - from) * t;
  const float length = fromLength + (toLength - fromLength) * t;
  const engine::Vec3 fromDir = from / fromLength;
  // Rounding can push the quotient just past 1 or -1, where acos returns NaN.
  const float cosine = std::clamp(glm::dot(from, to) / (fromLength * toLength), -1.0f, 1.0f);
  // Nearly parallel vectors have a cross product too short to normalise into an axis, and over so
  // small an angle the straight blend is as good as the arc.
  if (cosine > 1.0f - kTiny) return from + (to - from) * t;
  // Opposite directions span no plane; any perpendicular axis turns one into the other.
  const engine::Vec3 axis =
      cosine < -1.0f + kTiny ? perpendicular(fromDir) : glm::normalize(glm::cross(from, to));
  const engine::Quat turn = glm::angleAxis(std::acos(cosine) * t, axis);
  return (turn * fromDir) * length;
}

engine::Ref<CameraFollow> CameraFollow::instance;

void CameraFollow::describe(engine::TypeBuilder<CameraFollow>& t) {
  using C = CameraFollow;
  t.field("Joystick", &C::Joystick)
      .field("btn", &C::btn)
      .field("distance", &C::distance)
      .field("hight", &C::hight)
      .field("smoothFactor", &C::smoothFactor)
      .field("isFollowing", &C::isFollowing)
      .field("lookAt", &C::lookAt)
      .field("player", &C::player)
      .field("topPos", &C::topPos)
      .field("defPos", &C::defPos)
      .field("groundpos", &C::groundpos)
      .op("targetPos", &C::targetPos)
      .op("endPreview", &C::endPreview)
      .op("SoundToggle", &C::SoundToggle)
      .op("gound", &C::gound)
      .op("PlayerFollow", &C::PlayerFollow)
      .op("SetDefaultCameraPosition", &C::SetDefaultCameraPosition)
      .op("waitTime", &C::waitTime)
      .op("delay", &C::delay);
}

void CameraFollow::awake() {
  instance = this;
}

void CameraFollow::start() {
  GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
  // front() on an empty list is undefined, so both cases must return before the preview starts.
  if (!controller || controller->enemies.empty()) {
    engine().log().warning("CameraFollow on '" + object().path() +
                           "': no gameplay controller with an enemy to preview");
    return;
  }
  startRoutine(startPreview(controller->enemies.front()));
}

void CameraFollow::update() {
  if (!isFollowing) return;
  const engine::SceneObject* target = player.get();
  if (!target) return;
  engine::Transform& camera = object().transform();
  const engine::Vec3 targetPosition = target->transform().position();
  // The offset lies along world axes and does not turn with the target. With the defaults, a
  // target at (10, 0, 20) gives the goal (10, 8, 14.5).
  const engine::Vec3 goal = targetPosition + engine::Vec3(0.0f, hight, distance);
  // A smoothFactor of 0 leaves the camera where it is and 1 puts it on the goal at once. The
  // position must be set before lookAt, which aims from the new place.
  camera.setPosition(slerpPoints(camera.position(), goal, smoothFactor));
  if (lookAt) camera.lookAt(targetPosition);
}

void CameraFollow::targetPos(engine::SceneObject* t) {
  startRoutine(waitTime(t));
}

// Nothing in this class clears the flag again, so it also holds for previews started later: they
// no longer change the target.
void CameraFollow::endPreview() {
  previewEnded_ = true;
}

void CameraFollow::SoundToggle() {
  moveTo(topPos.get());
  // With following left on, update would pull the camera off the top view as soon as the move's
  // routines had finished.
  isFollowing = false;
}

void CameraFollow::gound() {
  moveTo(groundpos.get());
  isFollowing = false;
}

// Hides the stick at once and leaves it to the delay routine to bring it back. Without a defPos
// the rotation stays as it is; with lookAt on, update turns the camera to the target anyway.
void CameraFollow::PlayerFollow() {
  setShown(Joystick, false);
  isFollowing = true;
  if (const engine::SceneObject* marker = defPos.get())
    object().transform().setRotation(marker->transform().rotation());
  // Started by name, so the string has to match the "delay" op registered in describe.
  startRoutine("delay");
}

void CameraFollow::SetDefaultCameraPosition(engine::SceneObject* pos) {
  moveTo(pos);
}

// Position and rotation run as two routines of equal length. The marker's values are copied here,
// so a marker that moves afterwards does not change where the camera ends up.
void CameraFollow::moveTo(const engine::SceneObject* marker) {
  if (!marker) {
    engine().log().warning("CameraFollow on '" + object().path() + "': no marker to move to");
    return;
  }
  startRoutine(LerpPosition(marker->transform().position(), kMoveSeconds));
  startRoutine(LerpRotation(marker->transform().rotation(), kMoveSeconds));
}

void CameraFollow::setShown(const engine::Ref<engine::SceneObject>& object, bool on) {
  if (engine::SceneObject* o = object.get()) o->setActive(on);
}

// The parameter is a Ref taken by value because it has to live in the coroutine across the waits.
// The flag is tested at 0.5 s here and at 2 s in returnToPlayer: if endPreview comes at 1 s, the
// camera stays on t.
engine::Routine CameraFollow::waitTime(engine::Ref<engine::SceneObject> t) {
  co_await engine::WaitSeconds{kPreviewDelay};
  if (!previewEnded_) player = t;
  co_await engine::WaitSeconds{kPreviewHold};
  returnToPlayer();
}

engine::Routine CameraFollow::startPreview(engine::Ref<engine::SceneObject> t) {
  // The controller may start after the camera; the first check comes after every start.
  if (const GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
      controller && controller->objDialoug)
    co_await engine::WaitUntil{[] {
      // The controller is fetched anew at each check rather than captured, so the wait also ends
      // if it has gone in the meantime.
      const GameplayScript_Handler* c = GameplayScript_Handler::gsh.get();
      return !c || !c->briefingOpen();
    }};
  // endPreview may have been called while the briefing was open; leaving here keeps both the stick
  // and the target untouched.
  if (previewEnded_) co_return;
  setShown(Joystick, false);
  co_await engine::WaitSeconds{kPreviewDelay};
  if (!previewEnded_) player = t;
  co_await engine::WaitSeconds{kPreviewHold};
  // Caught during the preview: the stick stays hidden with the rest of the controls.
  if (returnToPlayer()) setShown(Joystick, true);
}

// True only when the target was really switched to the first player object. startPreview relies on
// this to decide whether to show the stick; waitTime ignores it.
bool CameraFollow::returnToPlayer() {
  if (previewEnded_) return false;
  GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
  if (!controller || controller->players.empty()) {
    engine().log().warning("CameraFollow on '" + object().path() +
                           "': no gameplay controller with a player to return to");
    return false;
  }
  player = controller->players.front();
  return true;
}

engine::Routine CameraFollow::delay() {
  co_await engine::WaitSeconds{kJoystickHold};
  setShown(Joystick, true);
}

// The first pass sets the start position itself. With a duration of 1 s and frames of 0.25 s, the
// passes use 0, 0.25, 0.5 and 0.75 of the way, and the line after the loop supplies the end. A
// duration of 0 skips the loop and jumps to the goal.
engine::Routine CameraFollow::LerpPosition(engine::Vec3 goal, float duration) {
  engine::Transform& camera = object().transform();
  float elapsed = 0.0f;
  const engine::Vec3 start = camera.position();
  while (elapsed < duration) {
    camera.setPosition(start + (goal - start) * std::clamp(elapsed / duration, 0.0f, 1.0f));
    elapsed += engine().time().deltaTime();
    co_await engine::NextFrame{};
  }
  camera.setPosition(goal);
}

engine::Routine CameraFollow::LerpRotation(engine::Quat goal, float duration) {
  engine::Transform& camera = object().transform();
  float elapsed = 0.0f;
  const engine::Quat start = camera.rotation();
  // The same rotation has two quaternions; blending towards the nearer one takes the short way.
  const engine::Quat end = glm::dot(start, goal) < 0.0f ? -goal : goal;
  // Of the two move routines, this one alone hides the controls and shows them again.
  setShown(Joystick, false);
  setShown(btn, false);
  while (elapsed < duration) {
    const float f = std::clamp(elapsed / duration, 0.0f, 1.0f);
    // A blend of two unit quaternions is shorter than 1: halfway between rotations 180 degrees
    // apart its length is about 0.71. Since `end` was picked with a dot product of at least 0, it
    // never gets near zero and can be normalised.
    camera.setRotation(glm::normalize(start * (1.0f - f) + end * f));
    elapsed += engine().time().deltaTime();
    co_await engine::NextFrame{};
  }
  setShown(Joystick, true);
  setShown(btn, true);
  // The loop stops short of the full fraction, so the exact goal is set here; it is the same
  // orientation as `end`, whichever sign was used.
  camera.setRotation(goal);
}

}  // namespace game

// Figure poses. Angles are about the figure's local X axis: with +Z forward, a negative angle
// swings a hanging limb forward, and a negative lean tips the body backwards.
#include "engine/render/Figure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/anim/AnimationController.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderList.h"

namespace engine {

namespace {

// Chooses a figure's pose and builds its body from simple shapes anew each frame. afterUpdate
// advances the pose clock, lets readParameters take the pose from an animation controller or from
// the figure's own fields, measures how fast the object really moves and turns the stride phase.
// buildParts then turns pose, clock and phase into joint angles and writes one matrix per part
// into parts_. current_ is the pose asked for, while shown_ is the one drawn after idle and walk
// have been settled by speed.
constexpr float kPi = std::numbers::pi_v<float>;

Mat4 rotX(float degrees) {
  return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(1, 0, 0));
}
Mat4 rotZ(float degrees) {
  return glm::rotate(Mat4(1.0f), glm::radians(degrees), Vec3(0, 0, 1));
}
Mat4 move(float x, float y, float z) {
  return glm::translate(Mat4(1.0f), Vec3(x, y, z));
}
Mat4 scale(float x, float y, float z) {
  return glm::scale(Mat4(1.0f), Vec3(x, y, z));
}

// Eases from 0 to 1 with no jump in speed at either end. The clamp lets callers pass times before
// or after their window, which give exactly 0 or 1.
float smooth(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Matches the end of the settle phase in buildParts (0.45 + 0.25), so the leg is back at rest when
// the kick ends.
constexpr float kKickSeconds = 0.7f;
constexpr float kFallSeconds = 0.55f;

// Joint angles in degrees; bob is a length for a figure 1.8 tall and is scaled with the body.
struct PoseAngles {
  float leftLeg = 0, rightLeg = 0;
  float leftArm = 0, rightArm = 0;
  float armSpread = 6;
  float lean = 0;  // torso
  float tilt = 0;  // whole figure about the feet (falling)
  float bob = 0;   // vertical offset of the hips
  float nod = 0;   // head
};

}  // namespace

void FieldCodec<FigurePose>::read(const Json& v, FigurePose& out, LoadContext&) {
  static constexpr std::pair<const char*, FigurePose> names[] = {{"idle", FigurePose::Idle},
                                                                 {"walk", FigurePose::Walk},
                                                                 {"run", FigurePose::Run},
                                                                 {"kick", FigurePose::Kick},
                                                                 {"lose", FigurePose::Lose}};
  if (v.is_string())
    for (const auto& [name, pose] : names)
      if (v.get<std::string>() == name) {
        out = pose;
        return;
      }
  // Reached by values that are not strings as well as by unknown names; out keeps its old value.
  throw FieldError("figure pose must be one of \"idle\", \"walk\", \"run\", \"kick\", \"lose\", not " +
                   v.dump());
}

Json FieldCodec<FigurePose>::write(FigurePose v) {
  switch (v) {
    case FigurePose::Idle: return "idle";
    case FigurePose::Walk: return "walk";
    case FigurePose::Run: return "run";
    case FigurePose::Kick: return "kick";
    case FigurePose::Lose: return "lose";
  }
  return "idle";
}

void Figure::describe(TypeBuilder<Figure>& t) {
  t.field("bodyColor", &Figure::bodyColor)
      .field("headColor", &Figure::headColor)
      .field("legColor", &Figure::legColor)
      .field("height", &Figure::height)
      .field("pose", &Figure::pose)
      .field("speed", &Figure::speed)
      .field("shadow", &Figure::shadow)
      .field("unscaledTime", &Figure::unscaledTime);
}

Json Figure::dumpState(const DumpOptions&) const {
  // Reports the drawn pose: an idle figure that is being moved dumps as "walk".
  return Json{{"pose", FieldCodec<FigurePose>::write(shown_)}};
}

// Restarts the clock even when the pose is already the current one.
void Figure::play(FigurePose p) {
  current_ = p;
  poseTime_ = 0.0f;
  running_ = p == FigurePose::Run;
}

void Figure::awake() {
  play(pose);
  // Marks the field as seen, so readParameters reacts only to later changes of it.
  lastField_ = pose;
  buildParts();
}

void Figure::onEnable() {
  RenderList::of(engine()).figures.add(this);
}
void Figure::onDisable() {
  RenderList::of(engine()).figures.remove(this);
}

namespace {

// Ignores ASCII case in the haystack only, so the needle must be given in lower case.
bool contains(std::string_view haystack, std::string_view needle) {
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
  for (std::size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower(haystack[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return true;
  }
  return false;
}

// The order of the tests decides when a state name holds several of the words: "RunKick" is a kick
// and "WalkToRun" a run. A name with none of them stands idle.
FigurePose poseOfState(std::string_view state) {
  if (contains(state, "kick")) return FigurePose::Kick;
  if (contains(state, "lose") || contains(state, "fall") || contains(state, "die") ||
      contains(state, "caught"))
    return FigurePose::Lose;
  if (contains(state, "run") || contains(state, "chase")) return FigurePose::Run;
  if (contains(state, "walk") || contains(state, "move")) return FigurePose::Walk;
  return FigurePose::Idle;
}

// Takes the nearest controller, from the object itself upwards; a disabled one is passed over and
// the search goes on.
const AnimationController* controllerOf(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parent())
    if (const auto* anim = o->getComponent<AnimationController>(); anim && anim->isActiveAndEnabled())
      return anim;
  return nullptr;
}

}  // namespace

void Figure::followController(const AnimationController& anim) {
  FigurePose wanted = poseOfState(anim.state);
  // The parameter wins over the state. If the state itself means another pose, the fall keeps
  // counting frame time, since the state's clock belongs to that other pose.
  if (anim.hasParameter("lose") && anim.getBool("lose")) wanted = FigurePose::Lose;
  const bool entered = anim.state != lastState_ || wanted != current_;
  if (entered) {
    lastState_ = anim.state;
    // Moving between two states that map to the same pose does not restart it.
    if (wanted != current_) play(wanted);
  }
  // One-shot poses run on the clip's clock, so a kick lands when the clip's event fires.
  if ((current_ == FigurePose::Kick || current_ == FigurePose::Lose) && wanted == poseOfState(anim.state))
    poseTime_ = anim.stateTime;
  float speedParameter = 0.0f;
  if (anim.hasParameter("speed")) {
    speedParameter = anim.getFloat("speed");
  } else if (anim.hasParameter("Speed")) {
    speedParameter = anim.getFloat("Speed");
  }
  // A speed parameter of 1 gives a gait of 1.5, the speed at which the walk reaches its full
  // swing.
  gaitSpeed_ = current_ == FigurePose::Run ? 4.0f : std::max(0.0f, speedParameter) * 1.5f;
  running_ = current_ == FigurePose::Run;
}

void Figure::readParameters() {
  // While a controller is active, the figure's own pose and speed fields have no effect.
  if (const AnimationController* anim = controllerOf(object())) {
    followController(*anim);
    return;
  }
  // Comparing with the last value seen, not with current_, keeps a pose started through play()
  // from being undone by an unchanged field.
  if (pose != lastField_) {
    play(pose);
    lastField_ = pose;
  }
  // Without a controller a kick is over after one swing; the figure then stands (or runs on).
  if (current_ == FigurePose::Kick && poseTime_ >= kKickSeconds) {
    current_ = running_ ? FigurePose::Run : FigurePose::Idle;
    poseTime_ = 0.0f;
  }
  switch (current_) {
    case FigurePose::Walk: gaitSpeed_ = std::max(0.0f, speed) * 1.5f; break;
    case FigurePose::Run: gaitSpeed_ = 4.0f; break;
    default: gaitSpeed_ = 0.0f; break;
  }
}

void Figure::afterUpdate() {
  const float dt = unscaledTime ? engine().time().unscaledDeltaTime() : engine().time().deltaTime();
  poseTime_ += dt;
  readParameters();
  // A figure carried by code or an agent walks at the pace it moves, whatever its parameters say.
  const Vec3 position = object().transform().position();
  // The first frame has no earlier position to compare with, and a paused frame would divide by
  // zero. The position is still recorded below, so a move made during a pause does not count as
  // speed later.
  if (hasLastPosition_ && dt > 0.0f) {
    const Vec3 d = position - lastPosition_;
    // Height is left out, so rising or dropping does not move the legs.
    const float v = std::sqrt(d.x * d.x + d.z * d.z) / dt;
    // Smooths the speed: at 60 frames a second each frame closes a fifth of the gap. The cap at 8
    // limits the effect of a teleport, which from rest gives 1.6 in that frame, and the inner
    // limit of 1 stops a long frame from overshooting.
    measured_ += (std::min(v, 8.0f) - measured_) * std::min(1.0f, dt * 12.0f);
  }
  lastPosition_ = position;
  hasLastPosition_ = true;
  const float gait = std::max(gaitSpeed_, measured_);
  // Strides per second: a gait of 1.5 gives 1.425, while a run keeps a fixed rate whatever its
  // speed.
  const float cadence = current_ == FigurePose::Run ? 2.6f : 0.9f + 0.35f * gait;
  // Wrapped to one turn so the float keeps its precision over a long run.
  phase_ = std::fmod(phase_ + dt * 2.0f * kPi * cadence, 2.0f * kPi);
  buildParts();
}

void Figure::buildParts() {
  PoseAngles a;
  const float t = poseTime_;
  const float s = std::sin(phase_);
  const float gait = std::max(gaitSpeed_, measured_);
  FigurePose shown = current_;
  // Speed decides between idle and walk in both directions; the other poses are left alone. The
  // threshold is needed because the smoothed speed fades towards zero without stopping there at
  // once.
  if ((shown == FigurePose::Idle || shown == FigurePose::Walk) && gait > 0.05f) shown = FigurePose::Walk;
  if (shown == FigurePose::Walk && gait <= 0.05f) shown = FigurePose::Idle;
  shown_ = shown;
  switch (shown) {
    case FigurePose::Idle:
      a.bob = 0.008f * std::sin(t * 2.2f);
      a.leftArm = a.rightArm = 2.0f * std::sin(t * 2.2f);
      break;
    case FigurePose::Walk: {
      // The swing grows with speed up to 32 degrees: a gait of 0.75 gives 16.
      const float amp = 32.0f * std::clamp(gait / 1.5f, 0.0f, 1.0f);
      a.leftLeg = amp * s;
      a.rightLeg = -amp * s;
      // Each arm swings against the leg on its own side.
      a.leftArm = -0.8f * amp * s;
      a.rightArm = 0.8f * amp * s;
      // Highest as the legs pass each other, so the hips rise twice in a stride.
      a.bob = 0.025f * std::abs(std::cos(phase_)) * amp / 32.0f;
      a.lean = 3.0f;
      break;
    }
    case FigurePose::Run:
      a.leftLeg = 52.0f * s;
      a.rightLeg = -52.0f * s;
      a.leftArm = -60.0f * s;
      a.rightArm = 60.0f * s;
      a.armSpread = 10.0f;
      a.bob = 0.05f * std::abs(std::cos(phase_));
      a.lean = 14.0f;
      break;
    case FigurePose::Kick: {
      // Wind up behind, snap forward and up, settle back.
      const float windUp = smooth(t / 0.22f);
      // The strike starts when the wind-up is complete. The right leg is at 30 degrees behind at
      // 0.22 s, at -90, level in front, at 0.40 s, and returns to 0 between 0.45 and 0.70 s.
      const float strike = smooth((t - 0.22f) / 0.18f);
      const float settle = smooth((t - 0.45f) / 0.25f);
      a.rightLeg = (30.0f * windUp - 120.0f * strike) * (1.0f - settle);
      a.leftLeg = 6.0f * strike * (1.0f - settle);
      a.lean = (-4.0f * windUp - 12.0f * strike) * (1.0f - settle);
      a.leftArm = -35.0f * strike * (1.0f - settle);
      a.rightArm = 30.0f * strike * (1.0f - settle);
      a.armSpread = 6.0f + 30.0f * strike * (1.0f - settle);
      break;
    }
    case FigurePose::Lose: {
      // Falls backwards like a dropped plank, then lies with arms thrown out.
      const float fall = std::clamp(t / kFallSeconds, 0.0f, 1.0f);
      // Squaring makes the fall gather speed: 22 degrees at half time, then 88 at the end, where
      // the clamp holds it.
      a.tilt = -88.0f * fall * fall;
      a.leftArm = a.rightArm = -150.0f * smooth(t / 0.4f);
      a.armSpread = 10.0f + 40.0f * smooth(t / 0.5f);
      a.leftLeg = -8.0f * smooth(t / 0.5f);
      a.rightLeg = 10.0f * smooth(t / 0.5f);
      a.nod = -20.0f * fall;
      break;
    }
  }

  // The sizes below are for a figure 1.8 tall, so a height of 0.9 halves them all. The lower limit
  // keeps the matrices from collapsing at zero or negative heights.
  const float k = std::max(height, 0.01f) / 1.8f;
  const float hipY = 0.86f * k + a.bob * k;
  const float legLen = 0.8f * k, legD = 0.2f * k, hipX = 0.11f * k;
  const float torsoH = 0.64f * k;
  const float shoulderX = 0.29f * k, shoulderY = torsoH - 0.1f * k;
  const float armLen = 0.6f * k, armD = 0.14f * k;
  const float headD = 0.38f * k;

  // The tilt is applied at the feet, so the whole body turns about them.
  const Mat4 root = rotX(a.tilt);
  const Mat4 hips = root * move(0, hipY, 0);
  // Torso, arms and head hang from this matrix and the legs from hips, so a lean leaves the legs
  // as they are.
  const Mat4 upper = hips * rotX(a.lean);
  const Color shoe{0.12f, 0.12f, 0.14f, 1.0f};
  const Color eye{0.08f, 0.08f, 0.1f, 1.0f};

  std::size_t i = 0;
  // Fills parts_ in a fixed order with no bounds check: four leg parts, the torso, four arm parts,
  // the head and two eyes, 12 in all. Another part needs room in parts_.
  auto put = [&](FigureShape shape, const Mat4& m, const Color& c) { parts_[i++] = {shape, m, c}; };
  for (int side = -1; side <= 1; side += 2) {
    const Mat4 hip =
        hips * move(static_cast<float>(side) * hipX, 0, 0) * rotX(side < 0 ? a.leftLeg : a.rightLeg);
    // Moved down by half its length, so the leg swings from its top end at the hip.
    put(FigureShape::Capsule, hip * move(0, -legLen * 0.5f, 0) * scale(legD, legLen * 0.5f, legD), legColor);
    put(FigureShape::Box,
        hip * move(0, -legLen + 0.02f * k, 0.05f * k) * scale(0.17f * k, 0.09f * k, 0.3f * k), shoe);
  }
  put(FigureShape::Capsule, upper * move(0, torsoH * 0.5f, 0) * scale(0.5f * k, torsoH * 0.5f, 0.3f * k),
      bodyColor);
  for (int side = -1; side <= 1; side += 2) {
    const float sf = static_cast<float>(side);
    // The sign of the side mirrors the spread, so both arms move away from the body.
    const Mat4 shoulder = upper * move(sf * shoulderX, shoulderY, 0) * rotZ(sf * a.armSpread) *
                          rotX(side < 0 ? a.leftArm : a.rightArm);
    put(FigureShape::Capsule, shoulder * move(0, -armLen * 0.5f, 0) * scale(armD, armLen * 0.5f, armD),
        bodyColor);
    put(FigureShape::Sphere,
        shoulder * move(0, -armLen + 0.02f * k, 0) * scale(0.15f * k, 0.15f * k, 0.15f * k), headColor);
  }
  // Kept without the head's scale, so the eyes follow the nod but have their own size.
  const Mat4 head = upper * move(0, torsoH + headD * 0.45f, 0) * rotX(a.nod);
  put(FigureShape::Sphere, head * scale(headD, headD, headD), headColor);
  for (int side = -1; side <= 1; side += 2)
    put(FigureShape::Sphere,
        head * move(static_cast<float>(side) * 0.075f * k, 0.03f * k, headD * 0.44f) *
            scale(0.065f * k, 0.08f * k, 0.04f * k),
        eye);
}

}  // namespace engine

// The top-down camera's late step. The fade runs first and the scan last, so each frame's fade
// acts on what the previous frame's scan found.
#include "game/camera/TopDownCamera.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "game/camera/CameraParent.h"
#include "game/camera/ScreenShake.h"

namespace game {

namespace {
// The renderers of `o` and of its active children, depth first, each object's own first.
template <class F>
void forEachRenderer(engine::SceneObject& o, F&& f) {
  // Only children are tested for being active; `o` itself is visited in any case. An inactive
  // child is skipped together with everything below it.
  for (const auto& c : o.components())
    if (auto* r = dynamic_cast<engine::MeshRenderer*>(c.get())) f(*r);
  for (const auto& child : o.children())
    if (child->activeInHierarchy()) forEachRenderer(*child, f);
}
}  // namespace

void TopDownCamera::describe(engine::TypeBuilder<TopDownCamera>& t) {
  using C = TopDownCamera;
  t.field("target", &C::target)
      .field("height", &C::height)
      .field("depth", &C::depth)
      .field("yTargetOffset", &C::yTargetOffset)
      .field("yRotOffset", &C::yRotOffset)
      .field("enableUserRotation", &C::enableUserRotation)
      .field("rotationSpeed", &C::rotationSpeed)
      .field("hideCursorOnRotate", &C::hideCursorOnRotate)
      .field("zoomEnabled", &C::zoomEnabled)
      .field("zoomMin", &C::zoomMin)
      .field("zoomMax", &C::zoomMax)
      .field("zoomSpeed", &C::zoomSpeed)
      .field("panningEnabled", &C::panningEnabled)
      .field("panSpeed", &C::panSpeed)
      .field("hideCursorOnPan", &C::hideCursorOnPan)
      .field("fadeOutObstructions", &C::fadeOutObstructions)
      .field("fadeSpeed", &C::fadeSpeed)
      .field("targetFadeAlpha", &C::targetFadeAlpha)
      .field("intensity", &C::intensity)
      .field("zoomIncrement", &C::zoomIncrement)
      .field("targetZoom", &C::targetZoom)
      .field("controller", &C::controller)
      .field("hitObjects", &C::hitObjects)
      .op("ShakeScreen", &C::ShakeScreen);
}

void TopDownCamera::awake() {
  // Zoom starts in the middle of the range: limits of 20 and 60 give 40.
  targetZoom = (zoomMax + zoomMin) * 0.5f;
  // The rig takes its settings from here; a scene without a controller is broken, and says so.
  CameraParent* rig = controller.get();
  if (!rig) {
    engine().log().error("TopDownCamera on '" + object().path() + "': no controller (CameraParent) set");
    return;
  }
  // The rig's start and late step return early until target and cam are set, so they are handed
  // over here in awake. The values are copied once; a later change to panSpeed here does not reach
  // the rig.
  rig->target = target;
  rig->cam = this;
  rig->panSpeed = panSpeed;
  rig->yTargetOffset = yTargetOffset;
  // afterUpdate places the camera in the pivot's local axes, so the camera must be its child;
  // turning the pivot then swings the camera around it.
  object().setParent(&rig->object(), true);
  rig->object().transform().setRotation(engine::quatFromEuler({0.0f, yRotOffset, 0.0f}));
  obstructiveObjects.clear();
}

void TopDownCamera::start() {
  input_ = engine::Input::find(engine());
  world_ = engine::PhysicsWorld::find(engine());
}

// The order matters: the camera is placed before it is aimed, and the scan comes after both
// because it casts from the camera's new position. Input and physics may be missing; the steps
// that need them then do without.
void TopDownCamera::afterUpdate() {
  CameraParent* rig = controller.get();
  if (!rig) return;
  if (fadeOutObstructions) fadeObstructions();
  if (input_ && input_->getKeyDown(engine::Key::P)) ShakeScreen();

  engine::Transform& self = object().transform();
  // A height of 10 and a depth of 6 give the local point (0, 10, -6), above and behind the pivot.
  self.setLocalPosition({0.0f, height, -depth});
  self.lookAt(rig->object().transform().position(), {0.0f, 1.0f, 0.0f});

  // Recomputed every frame, so changed limits take effect at once. With limits of 20 and 60 a step
  // is 4, and five steps up the wheel take the target from 40 to 20, a narrower view.
  zoomIncrement = (zoomMax - zoomMin) / 10.0f;
  // One step a frame whatever the wheel's amount: ten steps cover the range.
  const float wheel = input_ ? input_->getAxis("Mouse ScrollWheel") : 0.0f;
  if (wheel > 0.0f && targetZoom > zoomMin) {
    targetZoom = std::max(targetZoom - zoomIncrement, zoomMin);
  } else if (wheel < 0.0f && targetZoom < zoomMax) {
    targetZoom = std::min(targetZoom + zoomIncrement, zoomMax);
  }
  if (zoomEnabled) {
    if (!lens_) lens_ = object().getComponent<engine::Camera>();
    if (engine::Camera* lens = lens_.get()) {
      const float dt = engine().time().deltaTime();
      // Covers a share of the remaining gap: with zoomSpeed 5 and a 0.02 s frame, a view of 40
      // heading for 36 goes to 39.6. The clamp keeps a long frame from overshooting.
      lens->fieldOfView += (targetZoom - lens->fieldOfView) * std::clamp(zoomSpeed * dt, 0.0f, 1.0f);
    }
  }
  // While the rig pans there is no scan, so the entries keep their last flags and go on fading in
  // the direction already set.
  if (fadeOutObstructions && rig->trackPlayer) scanObstructions();
}

// Only raises a flag, which ScreenShake's update consumes. Called from the late step by the key,
// the shake therefore begins in the next frame. A rig without a ScreenShake ignores it.
void TopDownCamera::ShakeScreen() {
  CameraParent* rig = controller.get();
  if (!rig) return;
  if (auto* shake = rig->object().getComponent<ScreenShake>()) shake->screenShake = true;
}

// Writes the alpha for the current tValue first and steps the value afterwards. With an initial
// alpha of 1, a targetFadeAlpha of 0.2 and a tValue of 0.5, the alpha is 0.6; a fadeSpeed of 2
// takes half a second for the whole way.
void TopDownCamera::fadeObstructions() {
  const float dt = engine().time().deltaTime();
  bool anyDone = false;
  for (ObstructionObj& e : obstructiveObjects) {
    const float t = std::clamp(e.tValue, 0.0f, 1.0f);
    for (ObstructionMat& m : e.materials)
      m.mat->color.a = targetFadeAlpha + (m.initialAlpha - targetFadeAlpha) * t;
    if (!e.activateFade) {
      if (e.tValue < 1.0f) e.tValue += dt * fadeSpeed;
      if (e.tValue >= 1.0f) {
        // The entry is erased below in this same call, so no later pass would write the final
        // alpha; without this line the material would stay slightly faded.
        for (ObstructionMat& m : e.materials) m.mat->color.a = m.initialAlpha;
        anyDone = true;
      }
    } else if (e.tValue > 0.0f) {
      // It may dip below 0 by less than one step; the colour takes it clamped.
      e.tValue -= dt * fadeSpeed;
    }
  }
  // Fully back in: the entry leaves, and a later scan that crosses the object tracks it anew.
  if (anyDone)
    std::erase_if(obstructiveObjects,
                  [](const ObstructionObj& e) { return !e.activateFade && e.tValue >= 1.0f; });
}

// Must be called only for an object that has no entry yet: the alpha read here becomes the one to
// restore, and on a half-faded object that would be the faded value.
ObstructionObj TopDownCamera::track(engine::SceneObject& o) const {
  ObstructionObj entry;
  entry.obj = &o;
  forEachRenderer(o, [&](engine::MeshRenderer& r) {
    // The entry shares ownership of each material, so the material outlives its renderer for as
    // long as the entry is fading it.
    for (const auto& material : r.materials()) entry.materials.push_back({material, material->color.a});
  });
  entry.activateFade = true;
  entry.tValue = 1.0f;
  return entry;
}

void TopDownCamera::scanObstructions() {
  engine::PhysicsWorld* world = world_;
  const engine::Vec3 from = object().transform().position();
  const engine::Vec3 to = controller->object().transform().position();
  hitObjects.clear();
  // Without a physics world the hit list stays empty, and every tracked object fades back in.
  if (world) {
    const engine::Vec3 along = to - from;
    const std::size_t count = world->raycastAllNonAlloc(from, along, hits_, glm::length(along));
    for (std::size_t i = 0; i < count; ++i) {
      engine::SceneObject* o = hits_[i].object;
      // Leaves out just the target object itself; a hit reported on one of its children still
      // counts as an obstruction.
      if (!o || o == target.get()) continue;
      // An object may be reported more than once, and the list keeps it a single time.
      if (std::find(hitObjects.begin(), hitObjects.end(), o) == hitObjects.end()) hitObjects.emplace_back(o);
    }
  }
  for (const auto& hit : hitObjects) {
    const bool tracked = std::any_of(obstructiveObjects.begin(), obstructiveObjects.end(),
                                     [&](const ObstructionObj& e) { return e.obj == hit; });
    if (!tracked) obstructiveObjects.push_back(track(*hit));
  }
  // Runs over old and new entries alike: an object no longer crossed turns round from whatever
  // tValue it has reached, so the fade reverses without a jump.
  for (ObstructionObj& e : obstructiveObjects)
    e.activateFade = std::find(hitObjects.begin(), hitObjects.end(), e.obj) != hitObjects.end();
}

}  // namespace game

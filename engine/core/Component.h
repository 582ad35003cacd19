// Base of every component: lifecycle callbacks, the enabled flag, routines, and its engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

namespace engine {

class Engine;
class SceneObject;
class TypeInfo;

// Which per-frame callbacks a component type overrides; only those are dispatched.
enum CallbackMask : std::uint32_t {
  kNoCallbacks = 0,
  kUpdate = 1u << 0,
  kAfterUpdate = 1u << 1,
  kPhysicsUpdate = 1u << 2,
};

class Component : public Trackable {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Engine& engine() const;
  const TypeInfo& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void setEnabled(bool on);
  // Enabled, its object active in hierarchy, and created: it receives callbacks.
  bool isActiveAndEnabled() const { return ready_; }
  bool started() const { return started_; }

  // Starts a routine on this component; its first step runs inside this call. Logs a warning and
  // does nothing when the object is inactive.
  RoutineId startRoutine(Routine routine);
  // Starts a routine operation by its reflected name.
  RoutineId startRoutine(std::string_view operation);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();
  // Runs the reflected operation `operation` after `seconds` of scaled time.
  void invoke(std::string_view operation, double seconds);

  // Lifecycle, in the order an object lives through them.
  virtual void awake() {}     // creation: once, when the object is first active
  virtual void onEnable() {}  // after creation, and on every return to active and enabled
  virtual void start() {}     // once, before the first frame
  virtual void physicsUpdate() {}
  virtual void update() {}
  virtual void afterUpdate() {}
  virtual void onDisable() {}  // leaving active and enabled, also before destruction
  virtual void onDestroy() {}  // only for components that were created

  // Contacts of a trigger volume on this object or a body it carries.
  virtual void onTriggerEnter(SceneObject& /*other*/) {}
  virtual void onTriggerStay(SceneObject& /*other*/) {}
  virtual void onTriggerExit(SceneObject& /*other*/) {}
  // A click (press and release) on this object's on-screen element.
  virtual void onPointerClick() {}
  virtual void onPointerDown() {}
  virtual void onPointerUp() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class Scheduler;

  SceneObject* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  std::uint32_t callbacks_ = kNoCallbacks;
  std::uint32_t slot_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};  // index in each dispatch list
  std::uint32_t routineCount_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool ready_ = false;
  bool started_ = false;
  bool pendingStart_ = false;
  bool destroying_ = false;
};

// The engine's one rule for a callback that throws: the exception is caught where the callback
// was dispatched, logged with the component's type, its object's path and the callback, and the
// component is disabled; the frame goes on. Call inside a catch block.
[[gnu::cold]] void callbackFailed(Component& c, std::string_view callback) noexcept;

// Runs `f` (one callback of `c`) under that rule; false when it threw.
template <class F>
bool guardedCall(Component& c, std::string_view callback, F&& f) noexcept {
  try {
    std::forward<F>(f)();
    return true;
  } catch (...) {
    callbackFailed(c, callback);
    return false;
  }
}

// Detects at compile time which callbacks T overrides.
template <class T>
constexpr std::uint32_t callbackMaskOf() {
  std::uint32_t mask = kNoCallbacks;
  if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) mask |= kUpdate;
  if constexpr (!std::is_same_v<decltype(&T::afterUpdate), void (Component::*)()>) mask |= kAfterUpdate;
  if constexpr (!std::is_same_v<decltype(&T::physicsUpdate), void (Component::*)()>) mask |= kPhysicsUpdate;
  return mask;
}

}  // namespace engine

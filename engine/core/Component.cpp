// Component services that need the engine: enabling, routines, delayed invocation.
#include "engine/core/Component.h"

#include <exception>

#include "engine/core/Engine.h"

namespace engine {

// Connects a component to its engine, reached through the object it sits on: the enabled flag,
// routines and delayed calls end up in the engine or its scheduler. Named operations are looked up
// in the component's type first, and an unknown name is logged rather than thrown. A callback that
// throws is logged and its component switched off.
void callbackFailed(Component& c, std::string_view callback) noexcept {
  std::string reason = "unknown exception";
  try {
    // Rethrows the exception being handled to read its text; with none in flight this would end
    // the program.
    throw;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  const std::string& type = c.type().name;
  // Building the message can itself throw, which must not escape a noexcept function.
  try {
    c.engine().log().error(type + "." + std::string(callback) + " on '" + c.object().path() +
                           "' failed: " + reason + "; " + type + " is disabled");
  } catch (...) {
  }
  // Its own disable callback may throw too; that one is only logged (it is disabled already).
  if (c.enabled()) guardedCall(c, "onDisable", [&] { c.setEnabled(false); });
}

Engine& Component::engine() const {
  return object_->engine();
}

void Component::setEnabled(bool on) {
  if (enabled_ == on) return;
  // Set before the refresh, so a failure inside onDisable finds the component already disabled and
  // does not disable it again.
  enabled_ = on;
  if (object_ && awoken_) engine().refreshReady(*this);
}

RoutineId Component::startRoutine(Routine routine) {
  if (!object_ || !object_->activeInHierarchy()) {
    if (object_) engine().log().warning("routine not started: object '" + object_->path() + "' is inactive");
    return {};
  }
  return engine().scheduler().start(*this, std::move(routine));
}

RoutineId Component::startRoutine(std::string_view operation) {
  const OperationInfo* op = type_ ? type_->operation(operation, ArgKind::None) : nullptr;
  if (!op || !op->isRoutine) {
    engine().log().error("no routine '" + std::string(operation) + "' on " + (type_ ? type_->name : "?"));
    return {};
  }
  // Routine operations start themselves when invoked; the scheduler reports the id it gave.
  op->invoke(*this, {});
  return {};
}

void Component::stopRoutine(RoutineId id) {
  if (object_) engine().scheduler().stop(id);
}

void Component::stopAllRoutines() {
  if (object_) engine().scheduler().stopRoutines(*this);
}

void Component::invoke(std::string_view operation, double seconds) {
  const OperationInfo* op = type_ ? type_->operation(operation, ArgKind::None) : nullptr;
  if (!op) {
    engine().log().error("invoke: no operation '" + std::string(operation) + "' on " +
                         (type_ ? type_->name : "?"));
    return;
  }
  // The operation is looked up now, so a wrong name is reported at the call and not after the
  // delay.
  engine().scheduler().invokeLater(
      *this, [this, op] { op->invoke(*this, {}); }, seconds, op->name);
}

}  // namespace engine

// The agent's own side: joining the navigation system while enabled, and the requests it takes.
#include "engine/nav/NavMeshAgent.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine {

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
  t.field("speed", &NavMeshAgent::speed)
      .field("angularSpeed", &NavMeshAgent::angularSpeed)
      .field("acceleration", &NavMeshAgent::acceleration)
      .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
      .field("autoBraking", &NavMeshAgent::autoBraking)
      .field("radius", &NavMeshAgent::radius)
      .field("height", &NavMeshAgent::height)
      .field("baseOffset", &NavMeshAgent::baseOffset)
      .field("updateRotation", &NavMeshAgent::updateRotation)
      .field("isStopped", &NavMeshAgent::isStopped)
      .op("setDestination", &NavMeshAgent::setDestinationOf)
      .op("warp", &NavMeshAgent::warpTo)
      .op("resetPath", &NavMeshAgent::resetPath)
      .op("setStopped", &NavMeshAgent::setStopped);
}

void NavMeshAgent::onEnable() {
  system_ = engine().findService<NavMeshSystem>();
  if (!system_) {
    engine().log().error("NavMeshAgent on '" + object().path() + "': no navigation system is installed");
    return;
  }
  system_->addAgent(*this);
}

void NavMeshAgent::onDisable() {
  if (system_) system_->removeAgent(*this);
  system_ = nullptr;
  // It comes back like a fresh agent: where its object is, without a route.
  hasDestination_ = false;
  partial_ = false;
  mode_ = Mode::Idle;
  velocity_ = Vec3(0.0f);
}

bool NavMeshAgent::setDestination(const Vec3& target) {
  if (!isActiveAndEnabled()) {
    engine().log().warning("NavMeshAgent on '" + object().path() +
                           "': setDestination needs an active and enabled agent");
    return false;
  }
  if (!system_) return false;  // reported when the agent was enabled
  system_->ensureBuilt(engine());
  if (crowdIndex_ < 0) {
    // The destination is kept: the agent walks there once a mesh under it is built.
    destination_ = target;
    hasDestination_ = true;
    if (!warnedOffMesh_)
      engine().log().warning("NavMeshAgent on '" + object().path() + "': not on a navigation mesh");
    warnedOffMesh_ = true;
    return false;
  }
  // A refused destination leaves the agent going where it went.
  if (!system_->requestGoal(*this, target)) return false;
  destination_ = target;
  hasDestination_ = true;
  return true;
}

void NavMeshAgent::setDestinationOf(SceneObject* place) {
  if (place) setDestination(place->transform().position());
}

bool NavMeshAgent::warp(const Vec3& position) {
  if (!isActiveAndEnabled() || !system_) return false;
  system_->ensureBuilt(engine());
  hasDestination_ = false;
  partial_ = false;
  if (!system_->place(*this, position)) return false;
  system_->writeBack(*this, 0.0f);
  return true;
}

void NavMeshAgent::warpTo(SceneObject* place) {
  if (place) warp(place->transform().position());
}

void NavMeshAgent::resetPath() {
  if (system_) system_->resetPath(*this);
  hasDestination_ = false;
  partial_ = false;
  mode_ = Mode::Idle;
}

bool NavMeshAgent::pathPending() const {
  return system_ && system_->pathPending(*this);
}

float NavMeshAgent::remainingDistance() const {
  if (!hasDestination_) return 0.0f;
  if (!system_) return std::numeric_limits<float>::infinity();
  return system_->remainingDistance(*this);
}

}  // namespace engine

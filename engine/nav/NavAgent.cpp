// The agent's own side: joining the navigation system while enabled, and the requests it takes.
#include "engine/nav/NavAgent.h"

#include <limits>

#include "engine/core/Engine.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine {

// These methods check and record an agent's requests, while NavMeshSystem plans the route and
// moves the agent. Enabling registers the agent with that system, and disabling takes it out and
// clears the route. A request first makes sure the mesh exists, then asks the system, and records
// the new destination once the system accepts it. As a friend class, the system shares the agent's
// private state, including crowdIndex_, which is negative while the agent is off the mesh.
void NavAgent::describe(TypeBuilder<NavAgent>& t) {
  t.field("speed", &NavAgent::speed)
      .field("angularSpeed", &NavAgent::angularSpeed)
      .field("acceleration", &NavAgent::acceleration)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("autoBraking", &NavAgent::autoBraking)
      .field("radius", &NavAgent::radius)
      .field("height", &NavAgent::height)
      .field("baseOffset", &NavAgent::baseOffset)
      .field("updateRotation", &NavAgent::updateRotation)
      .field("isStopped", &NavAgent::isStopped)
      .op("setDestination", &NavAgent::setDestinationOf)
      .op("warp", &NavAgent::warpTo)
      .op("resetPath", &NavAgent::resetPath)
      .op("setStopped", &NavAgent::setStopped);
}

Json NavAgent::dumpState(const DumpOptions&) const {
  return Json{{"hasPath", hasDestination_},
              {"destination", hasDestination_ ? FieldCodec<Vec3>::write(destination_) : Json(nullptr)},
              {"arrived", hasArrived()},
              {"partial", partial_}};
}

void NavAgent::onEnable() {
  // Without the service system_ stays null, and setDestination and warp then return false.
  system_ = engine().findService<NavMeshSystem>();
  if (!system_) {
    engine().log().error("NavAgent on '" + object().path() + "': no navigation system is installed");
    return;
  }
  system_->addAgent(*this);
}

void NavAgent::onDisable() {
  if (system_) system_->removeAgent(*this);
  system_ = nullptr;
  // It comes back like a fresh agent: where its object is, without a route.
  hasDestination_ = false;
  partial_ = false;
  mode_ = Mode::Idle;
  velocity_ = Vec3(0.0f);
}

bool NavAgent::setDestination(const Vec3& target) {
  if (!isActiveAndEnabled()) {
    engine().log().warning("NavAgent on '" + object().path() +
                           "': setDestination needs an active and enabled agent");
    return false;
  }
  if (!system_) return false;  // reported when the agent was enabled
  // Must come before crowdIndex_ is read: the system decides whether the agent is on the mesh.
  system_->ensureMesh(engine());
  if (crowdIndex_ < 0) {
    // The destination is kept: the agent walks there once a mesh under it is built.
    destination_ = target;
    // hasPath() is therefore true from here on, although the call returns false.
    hasDestination_ = true;
    if (!warnedOffMesh_)
      engine().log().warning("NavAgent on '" + object().path() + "': not on a navigation mesh");
    warnedOffMesh_ = true;
    return false;
  }
  // A refused destination leaves the agent going where it went.
  if (!system_->requestGoal(*this, target)) return false;
  destination_ = target;
  hasDestination_ = true;
  return true;
}

void NavAgent::setDestinationOf(SceneObject* place) {
  if (place) setDestination(place->transform().position());
}

bool NavAgent::warp(const Vec3& position) {
  if (!isActiveAndEnabled() || !system_) return false;
  system_->ensureMesh(engine());
  // Dropped before the placement is tried, so a failed warp also leaves the agent without a route.
  // hasArrived() turns false with it.
  hasDestination_ = false;
  partial_ = false;
  if (!system_->place(*this, position)) return false;
  system_->writeBack(*this, 0.0f);
  return true;
}

void NavAgent::warpTo(SceneObject* place) {
  if (place) warp(place->transform().position());
}

// Clears the route but leaves isStopped alone, so a stopped agent stays stopped for its next
// destination.
void NavAgent::resetPath() {
  if (system_) system_->resetPath(*this);
  hasDestination_ = false;
  partial_ = false;
  mode_ = Mode::Idle;
}

bool NavAgent::pathPending() const {
  return system_ && system_->pathPending(*this);
}

float NavAgent::remainingDistance() const {
  // Tested first, so a disabled agent, whose route is gone, answers 0 and not infinity.
  if (!hasDestination_) return 0.0f;
  if (!system_) return std::numeric_limits<float>::infinity();
  return system_->remainingDistance(*this);
}

}  // namespace engine

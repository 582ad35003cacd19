// Mesh lifetime, agents on the crowd, and the final approach the crowd does not do well.
//
// The crowd steers agents along their routes, with acceleration and avoidance of each other, but
// slows them down ever more as they near the end (they creep and never quite arrive). So once an
// agent is on the last straight leg, within braking distance, the system takes it off the crowd's
// steering and brings it in itself: at most its speed, braking at its acceleration, landing
// exactly on the destination (or at the stopping distance short of it).
#include "engine/nav/NavMeshSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshMarker.h"

namespace engine {

namespace {
// Detour objects come from Detour's own allocators, so they must go back through its matching free
// functions, not plain delete.
struct MeshDeleter {
  void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct QueryDeleter {
  void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct CrowdDeleter {
  void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

// Limits on one search: nodes the query may visit, polygons in a route, and corners findPath
// returns. A route that exceeds them is cut short, not refused.
constexpr int kQueryNodes = 2048;
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 64;
// Below this speed an agent does not turn (its motion has no direction worth following).
constexpr float kTurnSpeed = 1e-3f;

Vec3 toVec(const float* p) {
  return {p[0], p[1], p[2]};
}
void fromVec(const Vec3& v, float* p) {
  p[0] = v.x;
  p[1] = v.y;
  p[2] = v.z;
}
// Length on the ground plane. Steering decisions ignore height, so a slope or a voxel step does
// not change when an agent brakes or arrives.
float planarLength(const Vec3& v) {
  return std::sqrt(v.x * v.x + v.z * v.z);
}

std::string show(const Vec3& v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                static_cast<double>(v.z));
  return buf;
}
}  // namespace

// Everything that lives and dies with one mesh. Members are destroyed in reverse order, so the
// crowd and the query go before the mesh they point into. `path` is a scratch buffer shared by
// clearLine and findPath; its contents do not outlast the next call of either.
struct NavMeshSystem::Detour {
  std::unique_ptr<dtNavMesh, MeshDeleter> mesh;
  std::unique_ptr<dtNavMeshQuery, QueryDeleter> query;
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  dtQueryFilter filter;
  std::vector<dtPolyRef> path = std::vector<dtPolyRef>(kMaxPathPolys);
};

NavMeshSystem::NavMeshSystem() : NavMeshSystem(NavMeshSystemSettings{}) {}
NavMeshSystem::NavMeshSystem(NavMeshSystemSettings settings) : settings_(std::move(settings)) {}
NavMeshSystem::~NavMeshSystem() {
  // Agents outliving the system (never in an engine, which unloads scenes first) forget it.
  for (NavAgent* a : agents_) {
    // An agent that outlives the system must not reach back through a dangling pointer, nor keep
    // an index into a crowd that is gone.
    a->system_ = nullptr;
    a->crowdIndex_ = -1;
  }
}

// The condition for touching detour_ at all. activate installs the mesh, query and crowd together,
// so the crowd being there implies the other two.
bool NavMeshSystem::hasMesh() const {
  return detour_ && detour_->crowd;
}

// --- building -------------------------------------------------------------------------------

void NavMeshSystem::collectGeometry(Engine& engine, NavGeometry& out) const {
  // The assignment discards whatever an earlier build left in the reused buffer; markers and then
  // the registered sources add to the fixed base geometry.
  out = base_;
  for (const NavMeshMarker* m : markers_) out.addBox(m->worldBox());
  for (const GeometrySource& source : sources_) source(engine, out);
}

// Keeps a bare pointer, so a marker has to be removed before it is destroyed; NavMeshMarker does
// that in onDisable.
void NavMeshSystem::addMarker(NavMeshMarker& marker) {
  markers_.push_back(&marker);
  dirty_ = true;
}

void NavMeshSystem::removeMarker(NavMeshMarker& marker) {
  std::erase(markers_, &marker);
  dirty_ = true;
}

// Looks the geometry and settings up in the cache, runs the builder only on a miss, and hands the
// result to activate. A failure is logged and returned in the report, not thrown, and leaves the
// system without a mesh.
const NavMeshBuildReport& NavMeshSystem::build(Engine& engine) {
  // Cleared before the work, so a build that fails is not repeated every frame; the next change to
  // the geometry sets it again.
  dirty_ = false;
  collectGeometry(engine, scratch_);
  // The settings take part in the key because the same geometry gives another mesh for another
  // agent. Multiplying first keeps equal geometry and settings hashes from simply cancelling in
  // the XOR.
  const std::uint64_t key = scratch_.hash() ^ (settings_.build.hash() * 0x9E3779B97F4A7C15ull);
  report_ = NavMeshBuildReport{};
  report_.key = key;
  std::shared_ptr<const NavMeshData> data;
  if (auto it = cache_.find(key); it != cache_.end()) {
    data = it->second;
    report_.fromCache = true;
  } else {
    try {
      data = NavMeshBuilder::build(scratch_, settings_.build);
    } catch (const NavMeshBuildError& e) {
      report_.error = e.what();
      engine.log().error(report_.error);
      detour_.reset();
      data_.reset();
      // The indices belonged to the crowd just destroyed. At -1 the agents count as off the mesh,
      // and moveAgents leaves them alone.
      for (NavAgent* a : agents_) a->crowdIndex_ = -1;
      return report_;
    }
    cache_[key] = data;
    cacheOrder_.push_back(key);
    // Evicts in the order the meshes were built; a cache hit does not renew an entry. With a
    // cacheSize of 2, the third distinct mesh pushes out the first. At least one entry stays even
    // for 0, so the mesh just added survives, and the one in use is also held by data_.
    while (cache_.size() > std::max<std::size_t>(1, settings_.cacheSize)) {
      cache_.erase(cacheOrder_.front());
      cacheOrder_.erase(cacheOrder_.begin());
    }
  }
  report_.polygons = data->polygonCount;
  report_.milliseconds = data->buildMilliseconds;
  activate(engine, std::move(data));
  return report_;
}

// Builds at once whatever the engine's phase, unlike ensureMesh, and whether or not there are
// agents, unlike endFrame.
void NavMeshSystem::ensureBuilt(Engine& engine) {
  if (dirty_) build(engine);
}

// In the middle of a frame a stale mesh stays in use, and endFrame replaces it. Only when there is
// no mesh at all, or the engine is idle, is it built right here.
void NavMeshSystem::ensureMesh(Engine& engine) {
  if (dirty_ && (!hasMesh() || engine.phase() == Engine::Phase::Idle)) build(engine);
}

void NavMeshSystem::endFrame(Engine& engine) {
  // Without agents nobody walks the mesh: a scene with no navigation (a menu) builds nothing and
  // reports no empty geometry; the first agent's step builds it.
  if (dirty_ && !agents_.empty()) build(engine);
}

// Makes `data` the live mesh. The new Detour objects are completed on the side and swapped in only
// when all of them initialise; on failure the previous mesh is dropped too, since it no longer
// matches the scene.
void NavMeshSystem::activate(Engine& engine, std::shared_ptr<const NavMeshData> data) {
  auto d = std::make_unique<Detour>();
  d->mesh.reset(dtAllocNavMesh());
  d->query.reset(dtAllocNavMeshQuery());
  d->crowd.reset(dtAllocCrowd());
  // Detour writes its links into the tile, so each live mesh gets its own copy of the data.
  const int size = static_cast<int>(data->tile.size());
  auto* copy = static_cast<unsigned char*>(dtAlloc(data->tile.size(), DT_ALLOC_PERM));
  bool ok = d->mesh && d->query && d->crowd && copy;
  if (copy) std::copy(data->tile.begin(), data->tile.end(), copy);
  // With DT_TILE_FREE_DATA the mesh owns the copy once init succeeds. After a failed init it is
  // still ours, so it is freed here.
  if (ok && dtStatusFailed(d->mesh->init(copy, size, DT_TILE_FREE_DATA))) {
    dtFree(copy);
    ok = false;
  }
  ok = ok && dtStatusSucceed(d->query->init(d->mesh.get(), kQueryNodes)) &&
       d->crowd->init(settings_.maxAgents, settings_.maxAgentRadius, d->mesh.get());
  if (!ok) {
    report_.ok = false;
    report_.error = "navigation mesh: Detour could not take the built mesh (out of memory?)";
    engine.log().error(report_.error);
    detour_.reset();
    data_.reset();
    for (NavAgent* a : agents_) a->crowdIndex_ = -1;
    return;
  }
  detour_ = std::move(d);
  data_ = std::move(data);
  report_.ok = true;
  // The old crowd went with the old mesh: put every agent on the new one where its object is.
  for (NavAgent* a : agents_) {
    // This has to come before place, which first removes the agent from the crowd by its index: an
    // old index would take out some other agent of the new crowd.
    a->crowdIndex_ = -1;
    a->mode_ = NavAgent::Mode::Idle;
    const Vec3 feet = a->object().transform().position() - Vec3(0.0f, a->baseOffset, 0.0f);
    // The destination is dropped only when the agent stands on the new mesh but the goal does not.
    // An agent that finds no mesh under it keeps its destination and resumes once it can be
    // placed.
    if (place(*a, feet) && a->hasDestination_ && !requestGoal(*a, a->destination_))
      a->hasDestination_ = false;
  }
}

// --- agents on the crowd --------------------------------------------------------------------

void NavMeshSystem::addAgent(NavAgent& agent) {
  // While the mesh is missing or stale the agent is only listed; activate places every listed
  // agent when the build is done.
  agents_.push_back(&agent);
  if (hasMesh() && !dirty_)
    place(agent, agent.object().transform().position() - Vec3(0.0f, agent.baseOffset, 0.0f));
}

// Leaves the crowd before the list, so that no crowd slot stays behind without an owner.
void NavMeshSystem::removeAgent(NavAgent& agent) {
  unplace(agent);
  std::erase(agents_, &agent);
}

// Puts the agent into the crowd at the mesh point nearest to `position`, which is at its feet, not
// at the object's origin. Returns false and leaves crowdIndex_ at -1 when there is no mesh, none
// within the query box, or no free crowd slot. Success resets it to Idle with no velocity, so
// callers must request the goal again.
bool NavMeshSystem::place(NavAgent& agent, const Vec3& position) {
  unplace(agent);
  if (!hasMesh()) return false;
  float center[3], nearest[3];
  fromVec(position, center);
  float extents[3];
  fromVec(settings_.queryHalfExtents, extents);
  dtPolyRef ref = 0;
  detour_->query->findNearestPoly(center, extents, &detour_->filter, &ref, nearest);
  // Finding nothing in the box is not an error status in Detour, so the polygon reference is what
  // tells. The flag limits the warning to one until a placement succeeds.
  if (!ref) {
    if (!agent.warnedOffMesh_)
      agent.engine().log().warning("NavAgent on '" + agent.object().path() + "': " + show(position) +
                                   " is not near the navigation mesh; the agent stays off it");
    agent.warnedOffMesh_ = true;
    return false;
  }
  dtCrowdAgentParams p{};
  // The crowd was initialised for agents up to maxAgentRadius, so a larger radius is cut to that.
  p.radius = std::min(agent.radius, settings_.maxAgentRadius);
  p.height = agent.height;
  p.maxAcceleration = agent.acceleration;
  p.maxSpeed = agent.speed;
  // Ranges grow with the agent: radius 0.5 looks 6 units around for neighbours and walls and 15
  // ahead to shorten its route. The floor of 0.1 keeps them at 1.2 and 3 for a radius of zero.
  p.collisionQueryRange = std::max(p.radius, 0.1f) * 12.0f;
  p.pathOptimizationRange = std::max(p.radius, 0.1f) * 30.0f;
  p.separationWeight = 2.0f;
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION |
                  DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  const int idx = detour_->crowd->addAgent(nearest, &p);
  if (idx < 0) {
    agent.engine().log().error("NavAgent on '" + agent.object().path() + "': the crowd is full (" +
                               std::to_string(settings_.maxAgents) + " agents)");
    return false;
  }
  agent.crowdIndex_ = idx;
  agent.warnedOffMesh_ = false;
  agent.mode_ = NavAgent::Mode::Idle;
  agent.velocity_ = Vec3(0.0f);
  // The values as the agent has them, before any clamping, since syncSettings compares them with
  // the same fields. Storing the clamped radius would make an oversized agent look changed every
  // frame.
  agent.appliedSpeed_ = agent.speed;
  agent.appliedAcceleration_ = agent.acceleration;
  agent.appliedRadius_ = agent.radius;
  agent.appliedHeight_ = agent.height;
  agent.appliedStopped_ = agent.isStopped;
  return true;
}

void NavMeshSystem::unplace(NavAgent& agent) {
  if (agent.crowdIndex_ >= 0 && hasMesh()) detour_->crowd->removeAgent(agent.crowdIndex_);
  agent.crowdIndex_ = -1;
}

// Snaps `target` to the mesh and sends the agent there. The agent must be in the crowd. Returns
// false, with the current goal untouched, only when no mesh lies near the target; whether a route
// exists shows later, in afterCrowd.
bool NavMeshSystem::requestGoal(NavAgent& agent, const Vec3& target) {
  float center[3], nearest[3], extents[3];
  fromVec(target, center);
  fromVec(settings_.queryHalfExtents, extents);
  dtPolyRef ref = 0;
  detour_->query->findNearestPoly(center, extents, &detour_->filter, &ref, nearest);
  if (!ref) {
    agent.engine().log().warning("NavAgent on '" + agent.object().path() + "': destination " + show(target) +
                                 " is not near the navigation mesh");
    return false;
  }
  const Vec3 goal = toVec(nearest);
  using Mode = NavAgent::Mode;
  // Two shortcuts that avoid planning again. With radius 0.5, a goal shifted by 0.4 near the end
  // is walked to directly if the line is clear, while a shift of 0.6 gets a new route. Partial
  // routes are excluded because they end somewhere other than the goal.
  if (agent.hasDestination_ && !agent.isStopped &&
      (agent.mode_ == Mode::Crowd || agent.mode_ == Mode::Approach || agent.mode_ == Mode::Arrived)) {
    // The same goal again (callers that set it every frame): nothing to plan.
    if (ref == agent.goalRef_ && nearlyEqual(goal, agent.goal_)) return true;
    // Near the end, a goal that moved a little and lies in plain sight is walked to straight on.
    if ((agent.mode_ == Mode::Approach || agent.mode_ == Mode::Arrived) && !agent.partial_ &&
        planarLength(goal - agent.goal_) < std::max(agent.radius, 0.25f) && clearLine(agent, goal)) {
      agent.goal_ = goal;
      agent.goalRef_ = ref;
      agent.approachEnd_ = goal;
      agent.mode_ = Mode::Approach;
      return true;
    }
  }
  agent.goal_ = goal;
  agent.goalRef_ = ref;
  agent.partial_ = false;
  if (agent.mode_ == NavAgent::Mode::Approach) {
    // Hand the motion back to the crowd at the speed the agent has.
    dtCrowdAgent* ag = detour_->crowd->getEditableAgent(agent.crowdIndex_);
    // approach zeroes the crowd's velocity on every step, so without this the agent would start
    // again from rest.
    fromVec(agent.velocity_, ag->vel);
  }
  // A stopped agent only remembers the goal; syncSettings requests it again when isStopped is
  // cleared.
  if (agent.isStopped) {
    detour_->crowd->resetMoveTarget(agent.crowdIndex_);
    agent.mode_ = NavAgent::Mode::Stopped;
    return true;
  }
  detour_->crowd->requestMoveTarget(agent.crowdIndex_, ref, nearest);
  agent.mode_ = NavAgent::Mode::Crowd;
  return true;
}

// Whether the agent can walk straight to `to` without meeting the mesh's border. The agent must be
// in the crowd, as the ray starts from its position and corridor there.
bool NavMeshSystem::clearLine(const NavAgent& agent, const Vec3& to) const {
  const dtCrowdAgent* ag = detour_->crowd->getAgent(agent.crowdIndex_);
  float end[3], normal[3];
  fromVec(to, end);
  float t = 0.0f;
  int count = 0;
  const dtStatus status =
      detour_->query->raycast(ag->corridor.getFirstPoly(), ag->npos, end, &detour_->filter, &t, normal,
                              detour_->path.data(), &count, kMaxPathPolys);
  // Detour reports the largest float as the hit parameter when the ray reaches its end without
  // striking a wall; smaller values are the fraction at which it was stopped.
  return dtStatusSucceed(status) && t == std::numeric_limits<float>::max();
}

// Carries changes of the agent's public fields into the crowd by comparing them with the values
// last applied. Runs before the agent moves, so a change counts in the same step.
void NavMeshSystem::syncSettings(NavAgent& agent) {
  if (agent.speed != agent.appliedSpeed_ || agent.acceleration != agent.appliedAcceleration_ ||
      agent.radius != agent.appliedRadius_ || agent.height != agent.appliedHeight_) {
    // Starts from the crowd's current parameters so that the update flags and the separation
    // weight set by place survive.
    dtCrowdAgentParams p = detour_->crowd->getAgent(agent.crowdIndex_)->params;
    p.radius = std::min(agent.radius, settings_.maxAgentRadius);
    p.height = agent.height;
    p.maxAcceleration = agent.acceleration;
    p.maxSpeed = agent.speed;
    p.collisionQueryRange = std::max(p.radius, 0.1f) * 12.0f;
    p.pathOptimizationRange = std::max(p.radius, 0.1f) * 30.0f;
    detour_->crowd->updateAgentParameters(agent.crowdIndex_, &p);
    agent.appliedSpeed_ = agent.speed;
    agent.appliedAcceleration_ = agent.acceleration;
    agent.appliedRadius_ = agent.radius;
    agent.appliedHeight_ = agent.height;
  }
  if (agent.isStopped == agent.appliedStopped_) return;
  agent.appliedStopped_ = agent.isStopped;
  // Only a moving agent becomes Stopped. One that is idle or has arrived keeps its mode, so
  // clearing isStopped later does not send it off again.
  if (agent.isStopped) {
    if (agent.mode_ == NavAgent::Mode::Crowd || agent.mode_ == NavAgent::Mode::Approach) {
      // The crowd brakes an agent without a target at its acceleration.
      dtCrowdAgent* ag = detour_->crowd->getEditableAgent(agent.crowdIndex_);
      fromVec(agent.velocity_, ag->vel);
      detour_->crowd->resetMoveTarget(agent.crowdIndex_);
      agent.mode_ = NavAgent::Mode::Stopped;
    }
  } else if (agent.mode_ == NavAgent::Mode::Stopped && agent.hasDestination_) {
    requestGoal(agent, agent.destination_);
  }
}

// One step of the final leg, in place of the crowd's steering: picks a speed, moves along the mesh
// and notes arrival. `dt` must be above zero, as the velocity is divided by it; moveAgents sees to
// that.
void NavMeshSystem::approach(NavAgent& agent, float dt) {
  dtCrowdAgent* ag = detour_->crowd->getEditableAgent(agent.crowdIndex_);
  const Vec3 pos = toVec(ag->npos);
  Vec3 toEnd = agent.approachEnd_ - pos;
  toEnd.y = 0.0f;
  const float distance = planarLength(toEnd);
  const float left = distance - std::max(0.0f, agent.stoppingDistance);
  // Past this point `distance` is above zero as well, which makes the division for the direction
  // below valid.
  if (left <= 1e-6f) {
    agent.mode_ = NavAgent::Mode::Arrived;
    agent.velocity_ = Vec3(0.0f);
    return;
  }
  const float accel = agent.acceleration;
  float v = std::max(0.0f, agent.speed);
  if (accel > 0.0f) {
    // Speeds up by at most accel * dt, then caps at the speed from which the agent can still brake
    // in the distance left, sqrt(2 * accel * left). At acceleration 8 that is 4 with 1 unit left
    // and 2 with 0.25 left. Without a positive acceleration it goes at full speed at once.
    v = std::min(v, planarLength(agent.velocity_) + accel * dt);
    if (agent.autoBraking) v = std::min(v, std::sqrt(2.0f * accel * left));
  }
  const Vec3 dir = toEnd / distance;
  const float stepLength = v * dt;
  // A step that would overshoot is cut to what is left: speed 3.5 over 0.1 s is 0.35, so with 0.2
  // left the agent lands. Without a stopping distance the target is the end point itself, free of
  // rounding from dir.
  const bool lands = stepLength >= left;
  Vec3 target =
      lands && agent.stoppingDistance <= 0.0f ? agent.approachEnd_ : pos + dir * std::min(stepLength, left);
  float t[3];
  fromVec(target, t);
  // The corridor keeps the agent on the mesh and its polygon list up to date, so the point reached
  // can differ from the target. The velocity below comes from the real movement for that reason.
  ag->corridor.movePosition(t, detour_->query.get(), &detour_->filter);
  const Vec3 moved = toVec(ag->corridor.getPos());
  dtVcopy(ag->npos, ag->corridor.getPos());
  // Leaves the crowd's step, which follows in the same frame, no earlier motion to carry on.
  dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->dvel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
  agent.velocity_ = (moved - pos) / dt;
  if (lands) agent.mode_ = NavAgent::Mode::Arrived;
}

// Reads the result of the crowd's step and decides whether the agent now leaves the crowd's
// steering: for the final approach, because it is close enough, or because there is no route.
void NavMeshSystem::afterCrowd(NavAgent& agent, float dt) {
  dtCrowdAgent* ag = detour_->crowd->getEditableAgent(agent.crowdIndex_);
  if (agent.mode_ == NavAgent::Mode::Approach) return;  // moved before the crowd's step
  agent.velocity_ = toVec(ag->vel);
  if (agent.mode_ != NavAgent::Mode::Crowd) return;
  if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
    agent.engine().log().warning("NavAgent on '" + agent.object().path() + "': no route to " +
                                 show(agent.destination_));
    agent.mode_ = NavAgent::Mode::Idle;
    return;
  }
  // The route is still being searched for; the corners are not meaningful yet.
  if (ag->targetState != DT_CROWDAGENT_TARGET_VALID) return;
  agent.partial_ = ag->partial;
  const Vec3 pos = toVec(ag->npos);
  if (ag->ncorners == 0) {
    // Nothing left to steer around: the end is where the corridor ends.
    agent.approachEnd_ = toVec(ag->corridor.getTarget());
  } else {
    // The crowd sees only a few corners ahead. Unless the last of them is the end of the route,
    // the distance left is unknown and the agent is still under way.
    if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END)) return;
    float rest = planarLength(toVec(ag->cornerVerts) - pos);
    for (int i = 1; i < ag->ncorners; ++i)
      rest += planarLength(toVec(&ag->cornerVerts[i * 3]) - toVec(&ag->cornerVerts[(i - 1) * 3]));
    const float stop = std::max(0.0f, agent.stoppingDistance);
    // With a bend still ahead a straight approach would cut the corner, so the crowd keeps
    // steering unless the path left already fits in the stopping distance.
    if (ag->ncorners > 1) {
      if (rest > stop) return;
      // Within the stopping distance before the last leg: brake where it is.
      detour_->crowd->resetMoveTarget(agent.crowdIndex_);
      agent.mode_ = NavAgent::Mode::Arrived;
      return;
    }
    const float v = planarLength(agent.velocity_);
    // Braking distance v² / 2a: at speed 4 and acceleration 8 it is 1. With radius 0.5, no
    // stopping distance and a step of 0.1 s at speed 4, reach is max(1, 1) + 0 + 0.4 = 1.4. The
    // last term covers one more frame of travel, so braking does not begin late.
    const float braking = agent.acceleration > 0.0f ? v * v / (2.0f * agent.acceleration) : 0.0f;
    const float reach = std::max(2.0f * ag->params.radius, braking) + stop + agent.speed * dt;
    if (rest > reach) return;
    agent.approachEnd_ = toVec(ag->cornerVerts);
  }
  // Takes the steering from the crowd. agent.velocity_ keeps the speed, and approach continues
  // from it in the next step.
  detour_->crowd->resetMoveTarget(agent.crowdIndex_);
  dtVset(ag->vel, 0.0f, 0.0f, 0.0f);
  dtVset(ag->nvel, 0.0f, 0.0f, 0.0f);
  agent.mode_ = NavAgent::Mode::Approach;
}

// The crowd's position on the mesh, without the height correction and baseOffset that writeBack
// adds. Needs an agent in the crowd.
Vec3 NavMeshSystem::navPosition(const NavAgent& agent) const {
  return toVec(detour_->crowd->getAgent(agent.crowdIndex_)->npos);
}

void NavMeshSystem::writeBack(NavAgent& agent, float dt) {
  const Vec3 nav = navPosition(agent);
  // Stand on the surface the mesh came from, not on the voxel grid's rounding of it.
  const NavMeshBuildSettings& b = settings_.build;
  // How far the mesh may lie off the real surface: with cell height 0.1 and a detail error of 1
  // this is 0.31. If no ground triangle is that close, the mesh's own height is used.
  const float tolerance = b.cellHeight * (2.0f + b.detailSampleMaxError) + 0.01f;
  const float y = data_->groundHeight(nav.x, nav.z, nav.y, tolerance).value_or(nav.y);
  const Vec3 feet(nav.x, y + agent.baseOffset, nav.z);
  Transform& t = agent.object().transform();
  if (!nearlyEqual(t.position(), feet)) t.setPosition(feet);
  // The threshold also keeps normalize away from a zero vector. Height is left out of the
  // direction, so agents do not tilt on slopes.
  if (agent.updateRotation && planarLength(agent.velocity_) > kTurnSpeed) {
    const Vec3 facing(agent.velocity_.x, 0.0f, agent.velocity_.z);
    t.setRotation(rotateTowards(t.rotation(), lookRotation(glm::normalize(facing)), agent.angularSpeed * dt));
  }
  // Taken after both writes, so that moveAgents does not mistake the system's own change for a
  // move by other code.
  agent.written_ = feet;
  agent.writtenStamp_ = t.changeStamp();
}

// The order of one step matters: place agents whose objects were moved, apply settings, run the
// final approaches, let the crowd step once for all, then read it back into the objects.
// Approaches come first so that the crowd sees those agents at their new positions.
void NavMeshSystem::moveAgents(Engine& engine, float deltaTime) {
  if (agents_.empty()) return;
  ensureMesh(engine);
  if (!hasMesh() || deltaTime <= 0.0f) return;
  for (NavAgent* a : agents_) {
    // An object moved by code takes its agent along (a parent's move counts too).
    // An agent that found no mesh under it tries again once its object has moved.
    const Transform& t = a->object().transform();
    if (t.changeStamp() != a->writtenStamp_) {
      // A changed stamp with an unchanged position, such as a turn, does not disturb an agent
      // already in the crowd.
      if (a->crowdIndex_ < 0 || !nearlyEqual(t.position(), a->written_)) {
        if (place(*a, t.position() - Vec3(0.0f, a->baseOffset, 0.0f)) && a->hasDestination_ &&
            !requestGoal(*a, a->destination_))
          a->hasDestination_ = false;
      }
      // Recorded even when placing failed, so the next attempt waits for another change instead of
      // running every frame.
      a->writtenStamp_ = t.changeStamp();
    }
    if (a->crowdIndex_ < 0) continue;
    syncSettings(*a);
    if (a->mode_ == NavAgent::Mode::Approach) approach(*a, deltaTime);
  }
  detour_->crowd->update(deltaTime, nullptr);
  for (NavAgent* a : agents_) {
    if (a->crowdIndex_ < 0) continue;
    afterCrowd(*a, deltaTime);
    writeBack(*a, deltaTime);
  }
}

// Length of the way left, in three dimensions. Zero means no destination; infinity means the
// length is not known: off the mesh, idle, or still waiting for a route. A stopped agent reports
// the straight line to its goal, as it has no route.
float NavMeshSystem::remainingDistance(const NavAgent& agent) const {
  if (!agent.hasDestination_) return 0.0f;
  if (agent.crowdIndex_ < 0 || !hasMesh()) return std::numeric_limits<float>::infinity();
  const dtCrowdAgent* ag = detour_->crowd->getAgent(agent.crowdIndex_);
  const Vec3 pos = toVec(ag->npos);
  switch (agent.mode_) {
    case NavAgent::Mode::Idle: return std::numeric_limits<float>::infinity();
    case NavAgent::Mode::Approach:
    case NavAgent::Mode::Arrived: return glm::length(agent.approachEnd_ - pos);
    case NavAgent::Mode::Stopped: return glm::length(agent.goal_ - pos);
    case NavAgent::Mode::Crowd: break;
  }
  if (pathPending(agent)) return std::numeric_limits<float>::infinity();
  if (ag->ncorners == 0) return glm::length(toVec(ag->corridor.getTarget()) - pos);
  float rest = glm::length(toVec(ag->cornerVerts) - pos);
  for (int i = 1; i < ag->ncorners; ++i)
    rest += glm::length(toVec(&ag->cornerVerts[i * 3]) - toVec(&ag->cornerVerts[(i - 1) * 3]));
  // Beyond the corners the crowd looks ahead to, count the straight line to the end.
  if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
    rest += glm::length(toVec(ag->corridor.getTarget()) - toVec(&ag->cornerVerts[(ag->ncorners - 1) * 3]));
  return rest;
}

// Only an agent steered by the crowd can be waiting for a route; in every other mode the answer is
// false.
bool NavMeshSystem::pathPending(const NavAgent& agent) const {
  if (agent.mode_ != NavAgent::Mode::Crowd || agent.crowdIndex_ < 0 || !hasMesh()) return false;
  const unsigned char s = detour_->crowd->getAgent(agent.crowdIndex_)->targetState;
  return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// --- queries --------------------------------------------------------------------------------

std::optional<Vec3> NavMeshSystem::samplePosition(const Vec3& position) const {
  if (!hasMesh()) return std::nullopt;
  float center[3], nearest[3], extents[3];
  fromVec(position, center);
  fromVec(settings_.queryHalfExtents, extents);
  dtPolyRef ref = 0;
  detour_->query->findNearestPoly(center, extents, &detour_->filter, &ref, nearest);
  if (!ref) return std::nullopt;
  return toVec(nearest);
}

// Fills `corners` with the bends of the route, start and end included, both snapped to the mesh.
// True does not mean that `to` was reached: a blocked or overlong route also counts, so compare
// the last corner where that matters.
bool NavMeshSystem::findPath(const Vec3& from, const Vec3& to, std::vector<Vec3>& corners) const {
  corners.clear();
  if (!hasMesh()) return false;
  float a[3], b[3], extents[3], startPos[3], endPos[3];
  fromVec(from, a);
  fromVec(to, b);
  fromVec(settings_.queryHalfExtents, extents);
  dtPolyRef startRef = 0, endRef = 0;
  detour_->query->findNearestPoly(a, extents, &detour_->filter, &startRef, startPos);
  detour_->query->findNearestPoly(b, extents, &detour_->filter, &endRef, endPos);
  if (!startRef || !endRef) return false;
  int count = 0;
  detour_->query->findPath(startRef, endRef, startPos, endPos, &detour_->filter, detour_->path.data(), &count,
                           kMaxPathPolys);
  if (count == 0) return false;
  // The search ended on another polygon than the one asked for, so the route is finished at the
  // point of that polygon closest to `to`.
  if (detour_->path[static_cast<std::size_t>(count - 1)] != endRef)
    detour_->query->closestPointOnPoly(detour_->path[static_cast<std::size_t>(count - 1)], b, endPos,
                                       nullptr);
  std::vector<float> straight(kMaxCorners * 3);
  std::vector<unsigned char> flags(kMaxCorners);
  int n = 0;
  detour_->query->findStraightPath(startPos, endPos, detour_->path.data(), count, straight.data(),
                                   flags.data(), nullptr, &n, kMaxCorners);
  for (int i = 0; i < n; ++i) corners.push_back(toVec(&straight[static_cast<std::size_t>(i) * 3]));
  return n > 0;
}

// Drops the crowd's target. An agent on its final approach first hands its velocity back, so the
// crowd brakes it from its real speed. mode_ and the destination are not changed here.
void NavMeshSystem::resetPath(NavAgent& agent) {
  if (agent.crowdIndex_ < 0 || !hasMesh()) return;
  if (agent.mode_ == NavAgent::Mode::Approach)
    fromVec(agent.velocity_, detour_->crowd->getEditableAgent(agent.crowdIndex_)->vel);
  detour_->crowd->resetMoveTarget(agent.crowdIndex_);
}

}  // namespace engine

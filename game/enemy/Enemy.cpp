// The enemy's vision and reaction. The search and the view mesh share only the cone and the
// blocking layers; the mesh is for show and detection never reads it.
#include "game/enemy/Enemy.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "engine/core/Engine.h"
#include "engine/nav/MovementAnimation.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/Prefs.h"
#include "game/camera/CameraFollow.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/SoundManager.h"

namespace game {

namespace {
constexpr float kSearchPeriod = 0.2f;
constexpr float kKickDistance = 1.2f;

// Two decimals: enough to tell a kick at the limit from one at close range.
std::string distanceText(float d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(d));
  return text;
}
constexpr double kInvestigationSeconds = 3.0;
constexpr float kDegToRad = 0.017453292f;
// The cone changes colour this often while it flashes (scaled seconds).
constexpr float kFlashPeriod = 0.1f;
const engine::Vec3 kDetourOffset{1.0f, 1.0f, 1.0f};

// Unit vector along `v`, or zero for a vector too short to have a direction.
engine::Vec3 normalizedOrZero(const engine::Vec3& v) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : engine::Vec3(0.0f);
}
}  // namespace

void Enemy::describe(engine::TypeBuilder<Enemy>& t) {
  t.field("viewRadius", &Enemy::viewRadius)
      .field("viewAngle", &Enemy::viewAngle)
      .field("targetMask", &Enemy::targetMask)
      .field("obstacleMask", &Enemy::obstacleMask)
      .field("visibleTargets", &Enemy::visibleTargets)
      .field("meshResolution", &Enemy::meshResolution)
      .field("edgeResolveIterations", &Enemy::edgeResolveIterations)
      .field("edgeDstThreshold", &Enemy::edgeDstThreshold)
      .field("maskCutawayDst", &Enemy::maskCutawayDst)
      .field("viewMeshFilter", &Enemy::viewMeshFilter)
      .field("viewMesh", &Enemy::viewMesh)
      .field("isDetected", &Enemy::isDetected)
      .field("isAttck", &Enemy::isAttck)
      .field("player", &Enemy::player)
      .field("dummyPlayer", &Enemy::dummyPlayer)
      .field("dummyAI", &Enemy::dummyAI)
      .field("agent", &Enemy::agent)
      .field("anim", &Enemy::anim)
      .field("move", &Enemy::move)
      .field("iskick", &Enemy::iskick)
      .field("canSeePlayer", &Enemy::canSeePlayer)
      .field("isTarget", &Enemy::isTarget)
      .field("pos", &Enemy::pos)
      .field("onAttack", &Enemy::onAttack)
      .field("onDetected", &Enemy::onDetected)
      .field("alertTime", &Enemy::alertTime)
      .field("runSpeed", &Enemy::runSpeed)
      .field("alertColor", &Enemy::alertColor)
      .op("PlyerDetected", &Enemy::PlyerDetected)
      .op("attck", &Enemy::attck)
      .op("setTargetPos", &Enemy::setTargetPos)
      .op("timeline", &Enemy::timeline)
      .op("end", &Enemy::end);
}

// --- lifecycle --------------------------------------------------------------------------------

void Enemy::start() {
  agent = object().getComponent<engine::NavAgent>();
  anim = object().getComponent<engine::AnimationController>();
  physics_ = engine::PhysicsWorld::find(engine());
  if (physics_) viewRays_.emplace(*physics_);
  if (!physics_)
    engine().log().error("Enemy on '" + object().path() +
                         "': no physics world is installed; it sees nothing");

  viewMesh = std::make_shared<engine::Mesh>("View Mesh");
  if (engine::MeshRenderer* holder = viewMeshFilter.get()) holder->mesh = viewMesh;
  startRoutine(FindTargetsWithDelay(kSearchPeriod));

  // The level being played decides who the enemy hunts, whatever the scene wired in.
  GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
  const std::int32_t level = prefs(*this).getInt("SelectedLevel", 0);
  const LevelModel_Handler* model = nullptr;
  if (controller && level >= 0 && static_cast<std::size_t>(level) < controller->Levels.size())
    if (const engine::SceneObject* root = controller->Levels[static_cast<std::size_t>(level)].get())
      model = root->getComponent<LevelModel_Handler>();
  if (!model) {
    engine().log().error("Enemy on '" + object().path() + "': no level model for level " +
                         std::to_string(level));
    return;
  }
  player = model->player;
  dummyPlayer = model->dummyPlayer;
  dummyAI = model->dummyEnemy;
}

void Enemy::update() {
  engine::NavAgent* navigator = agent.get();
  if (!navigator || !navigator->isActiveAndEnabled()) return;
  const auto steer = [navigator](const engine::Vec3& target) {
    // The same goal again would only make the route be planned anew.
    if (!navigator->hasPath() || navigator->destination() != target) navigator->setDestination(target);
  };
  if (isDetected && !alarmed_) {
    // The chase owns the agent: whatever switched the patrol back on (an investigation's end, a
    // scene list) must not send the guard back to its route with the player frozen in place.
    if (engine::WaypointFollower* follower = move.get(); follower && follower->enabled()) switchPatrol(false);
    if (const engine::SceneObject* p = player.get()) steer(p->transform().position());
  }
  if (isTarget && !isDetected) {
    if (const engine::SceneObject* place = pos.get()) steer(place->transform().position());
  }
}

void Enemy::afterUpdate() {
  DrawFieldOfView();
  if (!iskick) return;
  const engine::SceneObject* p = player.get();
  if (p && glm::distance(p->transform().position(), object().transform().position()) <= kKickDistance) kick();
}

// --- vision -----------------------------------------------------------------------------------

engine::Routine Enemy::FindTargetsWithDelay(float delay) {
  while (true) {
    co_await engine::WaitSeconds{delay};
    FindVisibleTargets();
  }
}

void Enemy::FindVisibleTargets() {
  if (isDetected) return;
  // A level already won or lost has nobody left to catch: no chase behind its dialog.
  if (const GameplayScript_Handler* gsh = GameplayScript_Handler::gsh.get(); gsh && gsh->outcomeDecided()) {
    canSeePlayer = false;
    return;
  }
  visibleTargets.clear();
  const engine::Vec3 origin = object().transform().position();
  engine::Collider* first = nullptr;
  if (!physics_ ||
      physics_->overlapSphereNonAlloc(origin, viewRadius, std::span(&first, 1), targetMask) == 0) {
    canSeePlayer = false;
    return;
  }
  // Only the first collider on the target layers decides.
  const engine::SceneObject& target = first->object();
  const engine::Vec3 toTarget = target.transform().position() - origin;
  const engine::Vec3 dirToTarget = normalizedOrZero(toTarget);
  if (!(engine::angleBetween(object().transform().forward(), dirToTarget) < viewAngle * 0.5f)) {
    canSeePlayer = false;
    return;
  }
  if (physics_->raycast(origin, dirToTarget, glm::length(toTarget), obstacleMask)) {
    canSeePlayer = false;
    return;
  }
  canSeePlayer = true;
  // The game's own line is the seen object's name; the next says who saw it and from where.
  engine().log().info(target.name());
  engine().log().info("Enemy '" + object().path() + "' saw '" + target.path() + "' at " +
                      distanceText(glm::length(toTarget)) + " units; the chase begins");
  PlyerDetected();
  onDetected.invoke();
  isDetected = true;
  // With an alert beat the cone flashes first and goes when the run starts.
  if (alarmed_) return;
  if (engine::MeshRenderer* holder = viewMeshFilter.get()) holder->object().setActive(false);
}

engine::Vec3 Enemy::DirFromAngle(float angleInDegrees, bool angleIsGlobal) const {
  if (!angleIsGlobal) angleInDegrees += object().transform().eulerAngles().y;
  return {std::sin(angleInDegrees * kDegToRad), 0.0f, std::cos(angleInDegrees * kDegToRad)};
}

Enemy::ViewCastInfo Enemy::ViewCast(float globalAngle) {
  const engine::Vec3 dir = DirFromAngle(globalAngle, true);
  const engine::Vec3 origin = object().transform().position();
  ++raysCast_;
  engine::RaycastHit hit;
  const bool blocked = viewRaysReady_
                           ? viewRays_->raycast(dir, viewRadius, &hit)
                           : physics_ && physics_->raycast(origin, dir, viewRadius, obstacleMask, &hit);
  if (blocked) return {true, hit.point, hit.distance, globalAngle};
  return {false, origin + dir * viewRadius, viewRadius, globalAngle};
}

Enemy::EdgeInfo Enemy::FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast) {
  float minAngle = minViewCast.angle;
  float maxAngle = maxViewCast.angle;
  engine::Vec3 minPoint(0.0f);
  engine::Vec3 maxPoint(0.0f);
  for (int i = 0; i < edgeResolveIterations; ++i) {
    const float angle = (minAngle + maxAngle) * 0.5f;
    const ViewCastInfo newViewCast = ViewCast(angle);
    // Always measured against the first ray, never against a later one.
    const bool edgeDstThresholdExceeded = std::abs(minViewCast.dst - newViewCast.dst) > edgeDstThreshold;
    if (newViewCast.hit == minViewCast.hit && !edgeDstThresholdExceeded) {
      minAngle = angle;
      minPoint = newViewCast.point;
    } else {
      maxAngle = angle;
      maxPoint = newViewCast.point;
    }
  }
  return {minPoint, maxPoint};
}

void Enemy::DrawFieldOfView() {
  const float angle = viewAngle;
  // Halves go to the even neighbour (2.5 makes 2, 3.5 makes 4).
  const int stepCount = static_cast<int>(std::nearbyint(angle * meshResolution));
  // With no steps the one ray would sit at an undefined angle; put it on the cone's first edge.
  const float stepAngleSize = stepCount != 0 ? angle / static_cast<float>(stepCount) : 0.0f;
  const float yaw = object().transform().eulerAngles().y;
  reserveViewMesh(stepCount);
  if (viewRays_ && useViewRays_) {
    viewRays_->prepare(object().transform().position(), viewRadius, obstacleMask, DirFromAngle(yaw, true),
                       angle * 0.5f);
    viewRaysReady_ = true;
  }

  viewPoints_.clear();
  ViewCastInfo oldViewCast;
  for (int i = 0; i <= stepCount; ++i) {
    const float rayAngle = yaw - angle * 0.5f + stepAngleSize * static_cast<float>(i);
    const ViewCastInfo newViewCast = ViewCast(rayAngle);
    if (i > 0) {
      const bool edgeDstThresholdExceeded = std::abs(oldViewCast.dst - newViewCast.dst) > edgeDstThreshold;
      if (oldViewCast.hit != newViewCast.hit ||
          (oldViewCast.hit && newViewCast.hit && edgeDstThresholdExceeded)) {
        const EdgeInfo edge = FindEdge(oldViewCast, newViewCast);
        if (!engine::isZero(edge.pointA)) viewPoints_.push_back(edge.pointA);
        if (!engine::isZero(edge.pointB)) viewPoints_.push_back(edge.pointB);
      }
    }
    viewPoints_.push_back(newViewCast.point);
    oldViewCast = newViewCast;
  }
  viewRaysReady_ = false;

  const engine::Mat4 toLocal = object().transform().worldToLocalMatrix();
  const engine::Vec3 push(0.0f, 0.0f, maskCutawayDst);
  vertices_.clear();
  vertices_.push_back(engine::Vec3(0.0f));
  for (const engine::Vec3& p : viewPoints_)
    vertices_.push_back(engine::Vec3(toLocal * engine::Vec4(p, 1.0f)) + push);
  triangles_.clear();
  const int vertexCount = static_cast<int>(vertices_.size());
  for (int j = 0; j + 2 < vertexCount; ++j) {
    triangles_.push_back(0);
    triangles_.push_back(j + 1);
    triangles_.push_back(j + 2);
  }

  if (!viewMesh) return;
  viewMesh->clear();
  viewMesh->setVertices(vertices_);
  viewMesh->setTriangles(std::span<const int>(triangles_));
  viewMesh->recalculateNormals();
}

void Enemy::reserveViewMesh(int stepCount) {
  if (stepCount <= reservedSteps_) return;
  reservedSteps_ = stepCount;
  // Every gap between two rays adds at most two edge points: the largest fan of this cone. Sized
  // once, the buffers (and the mesh's own) never grow again while the cone keeps its settings.
  const std::size_t points = 3 * static_cast<std::size_t>(stepCount) + 1;
  viewPoints_.reserve(points);
  vertices_.assign(points + 1, engine::Vec3(0.0f));
  triangles_.assign(3 * (points - 1), 0);
  if (!viewMesh) return;
  viewMesh->setVertices(vertices_);
  viewMesh->setTriangles(std::span<const int>(triangles_));
  viewMesh->recalculateNormals();
}

// --- reaction ---------------------------------------------------------------------------------

void Enemy::kick() {
  isAttck = true;
  if (engine::NavAgent* navigator = agent.get()) navigator->speed = 0.0f;
  if (engine::AnimationController* controller = anim.get()) controller->setTrigger("isKick");
  isAttck = false;
  engine::SceneObject* p = player.get();
  object().transform().lookAt(p->transform().position());
  if (engine::Rigidbody* body = p->getComponent<engine::Rigidbody>()) body->setKinematic(true);
  engine().log().info("Lose");
  engine().log().info(
      "Enemy '" + object().path() + "' kicked '" + p->path() + "' at " +
      distanceText(glm::distance(p->transform().position(), object().transform().position())) +
      " units; the level is lost");
  iskick = false;
  timeline();
}

void Enemy::PlyerDetected() {
  if (engine::WaypointFollower* follower = move.get()) follower->setEnabled(false);
  if (auto* walkAnimation = object().getComponent<engine::MovementAnimation>())
    walkAnimation->setEnabled(false);
  // From here on the guard has the player: a start preview must not take the camera back.
  if (CameraFollow* camera = CameraFollow::instance.get()) camera->endPreview();
  engine::SceneObject* p = player.get();
  if (!p) {
    engine().log().error("Enemy on '" + object().path() + "': sees the player but has none to chase");
    return;
  }
  const engine::Vec3 seenAt = p->transform().position();
  if (alertTime > 0.0f) {
    alarmed_ = true;
    // The guard stops where it stands and turns to the player while the alert plays.
    if (engine::NavAgent* navigator = agent.get()) navigator->setStopped(true);
    // The walk's animation is off now; left at its last speed the figure would walk on the spot.
    if (engine::AnimationController* controller = anim.get(); controller && controller->hasParameter("Speed"))
      controller->setFloat("Speed", 0.0f);
    const engine::Vec3 own = object().transform().position();
    if (!engine::isZero(engine::Vec3(seenAt.x - own.x, 0.0f, seenAt.z - own.z)))
      object().transform().lookAt({seenAt.x, own.y, seenAt.z});
    if (SoundManager::_SoundManager) SoundManager::_SoundManager->playAlertSound();
  } else {
    startChase(seenAt);
  }
  if (engine::Rigidbody* body = p->getComponent<engine::Rigidbody>()) body->setVelocity(engine::Vec3(0.0f));
  iskick = !alarmed_;
  placeDummyPlayer();
  if (engine::SceneObject* dummy = dummyPlayer.get())
    if (auto* dummyAnim = dummy->getComponent<engine::AnimationController>())
      dummyAnim->setBool("lose", true);
  if (GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get()) {
    controller->GamePlayButton("Hide");
    controller->playerSeen();
  }
  if (alarmed_) startRoutine(alarm(seenAt));
}

void Enemy::startChase(const engine::Vec3& seenAt) {
  if (CameraFollow* camera = CameraFollow::instance.get()) camera->player = &object();
  if (engine::NavAgent* navigator = agent.get(); navigator && navigator->isActiveAndEnabled()) {
    navigator->setStopped(false);
    if (runSpeed > 0.0f) navigator->speed = runSpeed;
    navigator->setDestination(seenAt - kDetourOffset);
  }
  if (engine::AnimationController* controller = anim.get()) controller->setTrigger("isRun");
}

engine::Routine Enemy::alarm(engine::Vec3 seenAt) {
  const engine::Ref<engine::MeshRenderer> cone = viewMeshFilter;
  const engine::Color ownColor = cone ? cone->color : engine::Color(1.0f);
  for (float shown = 0.0f; shown < alertTime; shown += engine().time().deltaTime()) {
    const bool red = static_cast<long>(shown / kFlashPeriod) % 2 == 0;
    if (engine::MeshRenderer* c = cone.get()) c->color = red ? alertColor : ownColor;
    co_await engine::NextFrame{};
  }
  if (engine::MeshRenderer* c = cone.get()) {
    c->color = ownColor;
    c->object().setActive(false);
  }
  alarmed_ = false;
  iskick = true;
  startChase(seenAt);
}

void Enemy::placeDummyPlayer() {
  engine::SceneObject* dummy = dummyPlayer.get();
  engine::SceneObject* p = player.get();
  if (dummy) dummy->setActive(true);
  if (p) p->setActive(false);
  if (!dummy || !p) return;
  dummy->transform().setPosition(p->transform().position());
  dummy->transform().lookAt(object().transform().position());
}

void Enemy::attck() {
  if (isAttck) isAttck = false;
}

void Enemy::setTargetPos(engine::SceneObject* place) {
  isTarget = true;
  if (engine::WaypointFollower* follower = move.get()) follower->setEnabled(false);
  if (engine::NavAgent* navigator = agent.get(); navigator && place)
    navigator->setDestination(place->transform().position());
  if (auto* walkAnimation = object().getComponent<engine::MovementAnimation>())
    walkAnimation->setEnabled(false);
  startRoutine(time());
}

engine::Routine Enemy::time() {
  co_await engine::WaitSeconds{kInvestigationSeconds};
  isTarget = false;
  // A guard chasing the player keeps its agent; the patrol comes back only to a guard that
  // still has nobody to run after.
  if (!isDetected) switchPatrol(true);
}

void Enemy::switchPatrol(bool on) {
  if (engine::WaypointFollower* follower = move.get()) follower->setEnabled(on);
  if (auto* walkAnimation = object().getComponent<engine::MovementAnimation>()) walkAnimation->setEnabled(on);
}

void Enemy::timeline() {
  placeDummyPlayer();
  if (CameraFollow* camera = CameraFollow::instance.get()) {
    camera->distance = -3.0f;
    camera->hight = 5.0f;
  }
  engine::SceneObject* enemyDummy = dummyAI.get();
  if (enemyDummy) enemyDummy->setActive(true);
  object().setActive(false);
  if (!enemyDummy) return;
  enemyDummy->transform().setPosition(object().transform().position());
  if (const engine::SceneObject* p = player.get()) enemyDummy->transform().lookAt(p->transform().position());
}

void Enemy::end() {
  placeDummyPlayer();
}

}  // namespace game

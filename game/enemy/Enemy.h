// An enemy: sees within a cone (a search five times a second and a view mesh rebuilt every
// frame), investigates places it is sent to, chases and kicks the player once it sees him, and
// swaps itself and the player for the dummy figures of the caught sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/AnimationController.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/WaypointFollower.h"
#include "engine/physics/SectorRayCaster.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
class PhysicsWorld;
}

namespace game {

class Enemy : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Enemy";
  static void describe(engine::TypeBuilder<Enemy>& t);

  // One sight ray: whether it met an obstacle, where it ended (world), how long it was, and its
  // global yaw in degrees.
  struct ViewCastInfo {
    bool hit = false;
    engine::Vec3 point{0.0f};
    float dst = 0.0f;
    float angle = 0.0f;
    ViewCastInfo() = default;
    ViewCastInfo(bool _hit, engine::Vec3 _point, float _dst, float _angle)
        : hit(_hit), point(_point), dst(_dst), angle(_angle) {}
  };
  // The two world points that bracket an obstacle edge; a zero vector means none on that side.
  struct EdgeInfo {
    engine::Vec3 pointA{0.0f};
    engine::Vec3 pointB{0.0f};
    EdgeInfo() = default;
    EdgeInfo(engine::Vec3 _pointA, engine::Vec3 _pointB) : pointA(_pointA), pointB(_pointB) {}
  };

  // --- vision ---------------------------------------------------------------------------------
  float viewRadius = 0.0f;
  float viewAngle = 0.0f;  // full opening of the cone, degrees, 0..360
  std::uint32_t targetMask = 0;
  std::uint32_t obstacleMask = 0;
  std::vector<engine::Ref<engine::SceneObject>> visibleTargets;
  float meshResolution = 0.0f;  // view-mesh rays per degree
  int edgeResolveIterations = 0;
  float edgeDstThreshold = 0.0f;
  float maskCutawayDst = 0.1f;  // rim vertices are pushed this far along the local forward axis
  engine::Ref<engine::MeshRenderer> viewMeshFilter;
  bool isDetected = false;

  // --- reaction -------------------------------------------------------------------------------
  bool isAttck = false;
  engine::Ref<engine::SceneObject> player;
  engine::Ref<engine::SceneObject> dummyPlayer;
  engine::Ref<engine::SceneObject> dummyAI;
  engine::Ref<engine::WaypointFollower> move;
  bool iskick = false;
  bool canSeePlayer = false;
  bool isTarget = false;
  engine::Ref<engine::SceneObject> pos;
  engine::EventList onAttack;
  engine::EventList onDetected;

  // --- feedback -------------------------------------------------------------------------------
  // Seconds of scaled time between being seen and the run: the guard stops and faces the player,
  // its cone flashes, the alert sounds, and only then does the camera cut to it. 0 runs at once.
  float alertTime = 0.0f;
  // The agent's speed for the run to the player; 0 keeps the patrol's speed.
  float runSpeed = 0.0f;
  // The cone's colour while it flashes during the alert.
  engine::Color alertColor{1.0f, 0.1f, 0.08f, 0.85f};

  void start() override;
  void update() override;
  void afterUpdate() override;

  // The horizontal direction of a yaw in degrees; a local yaw is taken from the enemy's own.
  engine::Vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;

  // The player is seen: freeze and hide him, show the dummy player losing, run to him.
  void PlyerDetected();
  void attck();
  // Walks to `pos` first, then to the field `pos` every frame, for 3 s.
  void setTargetPos(engine::SceneObject* pos);
  // Swaps the player and the enemy for their dummy figures and brings the camera closer.
  void timeline();
  // Swaps only the player for the dummy player.
  void end();

 private:
  // Tests and benchmarks reach the private steps through it.
  friend class EnemyProbe;

  engine::Routine FindTargetsWithDelay(float delay);
  void FindVisibleTargets();
  void DrawFieldOfView();
  ViewCastInfo ViewCast(float globalAngle);
  EdgeInfo FindEdge(ViewCastInfo minViewCast, ViewCastInfo maxViewCast);
  engine::Routine time();
  void reserveViewMesh(int stepCount);
  void kick();
  void placeDummyPlayer();
  void switchPatrol(bool on);
  // The part of the reaction that sends the guard after the player: the camera, the first
  // destination, the run.
  void startChase(const engine::Vec3& seenAt);
  engine::Routine alarm(engine::Vec3 seenAt);

  engine::Ref<engine::NavAgent> agent;
  engine::Ref<engine::AnimationController> anim;
  std::shared_ptr<engine::Mesh> viewMesh;

  engine::PhysicsWorld* physics_ = nullptr;
  std::uint64_t raysCast_ = 0;  // sight rays so far, for benchmarks
  // The view mesh's rays, all from one point within the cone: tested against the few obstacles
  // near the cone rather than the whole world. Ready only while the mesh is being rebuilt; off,
  // every ray is the world's own query (the two give the same hits).
  std::optional<engine::SectorRayCaster> viewRays_;
  bool viewRaysReady_ = false;
  bool useViewRays_ = true;
  // Rebuilt every frame from these; they keep their capacity, so a steady cone allocates nothing.
  std::vector<engine::Vec3> viewPoints_;
  std::vector<engine::Vec3> vertices_;
  std::vector<int> triangles_;
  int reservedSteps_ = -1;
  // The alert beat is running: seen, but not yet chasing.
  bool alarmed_ = false;
};

}  // namespace game

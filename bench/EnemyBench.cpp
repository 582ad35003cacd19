// What the enemies cost: one view-mesh rebuild in the open and among walls, the sight test, the
// fixed V20 workload of twenty cones among thirty walls, and a whole frame of a level with twenty
// patrolling enemies. Heap allocations are counted per rebuild and per frame.
#include "game/enemy/Enemy.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/anim/AnimationController.h"
#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/nav/MovementAnimation.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/nav/WaypointFollower.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/TimerScript.h"
#include "game/player/PlayerController.h"
#include "tests/support/CountingAllocator.h"

namespace game {

// The enemy's private steps, run one at a time.
class EnemyProbe {
 public:
  // These calls skip the engine's frame, so the enemy must have had its start before the first
  // draw. The ray counter is a running total, so callers subtract an earlier reading; the view
  // point count is the current size of the list.
  static void draw(Enemy& e) { e.DrawFieldOfView(); }
  static void search(Enemy& e) { e.FindVisibleTargets(); }
  static std::uint64_t rays(const Enemy& e) { return e.raysCast_; }
  static std::size_t viewPoints(const Enemy& e) { return e.viewPoints_.size(); }
};

}  // namespace game

namespace {

using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;
// Objects must carry these layers to match the masks given to the enemies: the player's is
// searched for, the walls' blocks the view.
constexpr int kPlayerLayer = 8;
constexpr int kWallLayer = 9;

// An engine with physics and a quiet log, for the view-mesh and sight benchmarks.
struct World {
  // Game types are registered and the services added before any object exists. The progress store
  // lives in memory, so a benchmark run leaves no saved progress behind.
  World() {
    e.log().setConsole(false);
    game::registerGameTypes(e.types());
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
    e.emplaceService<engine::PhysicsWorld>(e);
  }

  // Box i of the V20 layout: half extents (0.5, 2, 2), turned about +Y.
  void v20Walls() {
    // Six columns, 7 apart in x, and five rows, 7.5 apart in z; `i / 6` is meant as integer
    // division. Wall 7 is column 1, row 1: x = -11, z = -10.5, turned 259 % 180 = 79 degrees.
    // Changing any of this changes the workload, and BM_LevelFrame repeats the same layout.
    for (int i = 0; i < 30; ++i) {
      auto& o = e.createObject("Wall" + std::to_string(i));
      o.setLayer(kWallLayer);
      o.transform().setPosition(
          {-18.0f + static_cast<float>(i % 6) * 7.0f, 1.0f, -18.0f + static_cast<float>(i / 6) * 7.5f});
      o.transform().setEulerAngles({0.0f, static_cast<float>((37 * i) % 180), 0.0f});
      o.addComponent<engine::BoxCollider>().setSize({1, 4, 4});
    }
  }

  // Yaw is in degrees. The returned enemy has not started yet: step the engine once before drawing
  // it, because its mesh is created in its start.
  game::Enemy& enemy(const Vec3& at, float yaw) {
    auto& o = e.createObject("Enemy");
    o.transform().setPosition(at);
    o.transform().setEulerAngles({0, yaw, 0});
    auto& view = e.createObject("ViewMesh", &o);
    auto& holder = view.addComponent<engine::MeshRenderer>();
    auto& en = o.addComponent<game::Enemy>();
    en.viewRadius = 8.0f;
    en.viewAngle = 90.0f;
    en.meshResolution = 1.0f;
    en.edgeResolveIterations = 4;
    // These values set how many rays a rebuild casts, so figures are comparable only while they
    // stay the same.
    en.edgeDstThreshold = 0.5f;
    en.maskCutawayDst = 0.1f;
    en.targetMask = engine::layerBit(kPlayerLayer);
    en.obstacleMask = engine::layerBit(kWallLayer);
    en.viewMeshFilter = &holder;
    return en;
  }

  engine::Engine e;
};

// Runs `work` with its allocations counted.
template <class Work>
void counted(Work&& work) {
  // Counting is on only while `work` runs, so setup and whatever the loop does outside it leave
  // the total alone. Callers take the difference of two allocationCount() readings around the
  // whole loop.
  sightline::support::setCountingAllocations(true);
  work();
  sightline::support::setCountingAllocations(false);
}

// kAvgIterations divides the total by the iteration count: 1200 allocations over 600 iterations
// are shown as 2.
void reportAllocations(benchmark::State& state, std::size_t allocations) {
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// One 90-degree cone at a ray a degree: 91 rays and no edges in the open.
void BM_ViewMeshOpen(benchmark::State& state) {
  World w;
  game::Enemy& en = w.enemy({0, 1, 0}, 0.0f);
  w.e.step(kFrame);
  // Draws before the measurement let the buffers reach their size, so the loop shows the steady
  // cost and not the first growth.
  for (int i = 0; i < 10; ++i) game::EnemyProbe::draw(en);
  // Read after the warm-up, so its rays stay out of the average.
  const std::uint64_t rays = game::EnemyProbe::rays(en);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) counted([&] { game::EnemyProbe::draw(en); });
  reportAllocations(state, sightline::support::allocationCount() - before);
  state.counters["rays/iter"] = benchmark::Counter(static_cast<double>(game::EnemyProbe::rays(en) - rays),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ViewMeshOpen);

// The same cone among the V20 walls, turning half a degree per rebuild so the edges move.
void BM_ViewMeshAmongWalls(benchmark::State& state) {
  World w;
  w.v20Walls();
  game::Enemy& en = w.enemy({-16, 1, -16}, 0.0f);
  w.e.step(kFrame);
  for (int i = 0; i < 10; ++i) game::EnemyProbe::draw(en);
  const std::uint64_t rays = game::EnemyProbe::rays(en);
  const std::size_t before = sightline::support::allocationCount();
  float yaw = 0.0f;
  for (auto _ : state) {
    // A full turn takes 720 rebuilds; fmod keeps the angle below 360, where a float still resolves
    // the half degree steps however long the run.
    yaw = std::fmod(yaw + 0.5f, 360.0f);
    en.object().transform().setEulerAngles({0, yaw, 0});
    // Only the rebuild has its allocations counted. The turn above is part of the measured time
    // all the same.
    counted([&] { game::EnemyProbe::draw(en); });
  }
  reportAllocations(state, sightline::support::allocationCount() - before);
  state.counters["rays/iter"] = benchmark::Counter(static_cast<double>(game::EnemyProbe::rays(en) - rays),
                                                   benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ViewMeshAmongWalls);

// The sight test with the target in the cone behind a wall (every step runs, nothing is seen),
// and with the target out of the cone (the angle ends it).
void BM_SightTest(benchmark::State& state) {
  const bool behindWall = state.range(0) != 0;
  World w;
  auto& target = w.e.createObject("Player");
  target.setLayer(kPlayerLayer);
  // Both places are 6 from the enemy, inside its radius of 8, so distance never decides. At yaw 0
  // one lies straight ahead and the other straight behind, outside the 90 degree cone.
  target.transform().setPosition(behindWall ? Vec3(0, 1, 6) : Vec3(0, 1, -6));
  target.addComponent<engine::SphereCollider>();
  auto& wall = w.e.createObject("Wall");
  wall.setLayer(kWallLayer);
  // The wall spans z from 2.75 to 3.25 and x from -2 to 2, squarely across the line from the enemy
  // to a target at z = 6. It stands there in both cases, so the physics world holds the same
  // number of colliders.
  wall.transform().setPosition({0, 1, 3});
  wall.addComponent<engine::BoxCollider>().setSize({4, 4, 0.5f});
  game::Enemy& en = w.enemy({0, 1, 0}, 0.0f);
  w.e.step(kFrame);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) counted([&] { game::EnemyProbe::search(en); });
  // A seen target would mean another path was timed, so the result is reported as an error rather
  // than as a figure.
  if (en.isDetected) state.SkipWithError("the target was seen; the workload is wrong");
  reportAllocations(state, sightline::support::allocationCount() - before);
}
BENCHMARK(BM_SightTest)->ArgName("behindWall")->Arg(1)->Arg(0);

// V20: twenty cones among thirty walls, each rebuilt once a frame while the enemies turn.
void BM_V20(benchmark::State& state) {
  World w;
  w.v20Walls();
  std::vector<game::Enemy*> enemies;
  // Five columns, 8 apart in x, and four rows, 9 apart in z: enemy 7 stands in column 2, row 1, at
  // x = 0, z = -7.
  for (int i = 0; i < 20; ++i)
    enemies.push_back(&w.enemy(
        {-16.0f + static_cast<float>(i % 5) * 8.0f, 1.0f, -16.0f + static_cast<float>(i / 5) * 9.0f}, 0.0f));
  w.e.step(kFrame);  // the enemies' starts create their meshes
  // Shared by warm-up and measurement, so the enemies keep turning from where the warm-up left
  // them and the first measured frame is number 60.
  int frame = 0;
  std::uint64_t rays = 0;
  double viewPoints = 0.0;
  // The flag keeps warm-up frames out of the ray and view point totals.
  auto runFrame = [&](bool count) {
    for (int i = 0; i < 20; ++i) {
      game::Enemy& en = *enemies[static_cast<std::size_t>(i)];
      // Steps of 18 degrees spread the twenty enemies evenly over the circle, and each frame adds
      // half a degree. Enemy 7 in frame 4 faces 126 + 2 = 128 degrees.
      const float yaw = std::fmod(18.0f * static_cast<float>(i) + 0.5f * static_cast<float>(frame), 360.0f);
      en.object().transform().setEulerAngles({0, yaw, 0});
      const std::uint64_t before = game::EnemyProbe::rays(en);
      game::EnemyProbe::draw(en);
      if (count) {
        rays += game::EnemyProbe::rays(en) - before;
        viewPoints += static_cast<double>(game::EnemyProbe::viewPoints(en));
      }
    }
    ++frame;
  };
  for (int i = 0; i < 60; ++i) runFrame(false);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) counted([&] { runFrame(true); });
  reportAllocations(state, sightline::support::allocationCount() - before);
  const double frames = static_cast<double>(state.iterations());
  // Divided by hand, so these are plain counters; adding kAvgIterations would divide them twice.
  state.counters["rays/frame"] = static_cast<double>(rays) / frames;
  state.counters["viewPoints/frame"] = viewPoints / frames;
  // Seconds per ray; printed with its prefix (361n is 361 ns).
  state.counters["time/ray"] = benchmark::Counter(static_cast<double>(rays),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The iteration count is fixed because the view depends on the frame number: frames 60 to 659
// sweep the same angles in each run, and rays per frame can be compared between machines.
BENCHMARK(BM_V20)->Iterations(600)->Unit(benchmark::kMicrosecond);

// A whole frame of a level: twenty enemies patrolling two-place routes on the navigation mesh
// among the V20 walls, each searching five times a second and rebuilding its cone every frame;
// the player stands out of every cone; physics, agents, animation and the camera all run.
void BM_LevelFrame(benchmark::State& state) {
  engine::Engine e;
  e.log().setConsole(false);
  game::registerGameTypes(e.types());
  e.emplaceService<engine::Input>();
  e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
  e.emplaceService<engine::PhysicsWorld>(e);
  e.emplaceService<engine::NavMeshSystem>();

  engine::AnimatorControllerDef figure;
  // Parameter names differ by case: "Speed" and "speed" are two entries, and only "Speed" drives
  // the transitions below.
  figure.parameters = {{"isRun", engine::AnimatorParameterType::Trigger, 0.0f},
                       {"isKick", engine::AnimatorParameterType::Trigger, 0.0f},
                       {"Speed", engine::AnimatorParameterType::Float, 0.0f},
                       {"Direction", engine::AnimatorParameterType::Float, 0.0f},
                       {"speed", engine::AnimatorParameterType::Float, 0.0f}};
  figure.states = {{"Idle", 0.0f, 1.0f, false, {}}, {"Walk", 1.0f, 1.0f, true, {}}};
  // Walking starts above 0.1 and ends below it; at exactly 0.1 neither condition holds and the
  // state stays as it is.
  figure.transitions = {{"Idle", "Walk", {{"Speed", engine::AnimatorConditionMode::Greater, 0.1f}}, {}},
                        {"Walk", "Idle", {{"Speed", engine::AnimatorConditionMode::Less, 0.1f}}, {}}};
  auto controllerAsset = engine::AnimatorControllerAsset::create("Figure", figure);

  engine::Scene& scene = e.createScene("Level 3", 3);
  // Puts each object into the level's scene; a plain createObject(name), as World uses, names no
  // scene.
  auto make = [&](const std::string& name, engine::SceneObject* parent = nullptr) -> engine::SceneObject& {
    return e.createObject(scene, name, parent);
  };
  auto& floor = make("Floor");
  // The floor is 1 thick, so its top lies at y = 0, the height at which the enemies are placed.
  // Surface and collider share one size to keep navigation and physics in agreement.
  floor.transform().setPosition({0, -0.5f, 0});
  floor.addComponent<engine::NavMeshSurface>().size = {60, 1, 60};
  floor.addComponent<engine::BoxCollider>().setSize({60, 1, 60});
  for (int i = 0; i < 30; ++i) {
    auto& o = make("Wall" + std::to_string(i));
    o.setLayer(kWallLayer);
    o.transform().setPosition(
        {-18.0f + static_cast<float>(i % 6) * 7.0f, 1.0f, -18.0f + static_cast<float>(i / 6) * 7.5f});
    o.transform().setEulerAngles({0.0f, static_cast<float>((37 * i) % 180), 0.0f});
    o.addComponent<engine::BoxCollider>().setSize({1, 4, 4});
    // The same size as the collider, so routes bend around the very box that blocks sight.
    o.addComponent<engine::NavMeshObstacle>().size = {1, 4, 4};
  }

  auto& player = make("Player");
  player.setLayer(kPlayerLayer);
  player.setTag("Player");
  // Far from the patrols: the nearest route place is (18, 13.5) in x and z, about 14.8 away, while
  // the view radius is 8. Keep that gap when moving the player, enemies or routes, or the check at
  // the end fails.
  player.transform().setPosition({26, 1, 26});
  player.addComponent<engine::SphereCollider>();
  auto& body = player.addComponent<engine::Rigidbody>();
  body.setCharacterMotion(true);
  body.setFreezeRotation(true, true, true);
  player.addComponent<engine::AnimationController>().setController(controllerAsset);
  auto& walk = player.addComponent<game::PlayerController>();
  walk.speed = 3.5f;
  walk.rotationSpeed = 540.0f;
  auto& dummyPlayer = make("DummyPlayer");
  dummyPlayer.setActive(false);
  auto& dummyEnemy = make("DummyEnemy");
  dummyEnemy.setActive(false);

  auto& level = make("Level0");
  level.setActive(false);
  auto& model = level.addComponent<game::LevelModel_Handler>();
  model.timerScript = &make("Timer", &level).addComponent<game::TimerScript>();
  model.player = &player;
  model.dummyPlayer = &dummyPlayer;
  model.dummyEnemy = &dummyEnemy;
  auto& gameplay = make("GameplayController").addComponent<game::GameplayScript_Handler>();
  gameplay.Levels.emplace_back(&level);
  gameplay.players.emplace_back(&player);

  for (int i = 0; i < 20; ++i) {
    const Vec3 at(-16.0f + static_cast<float>(i % 5) * 8.0f, 0.0f, -16.0f + static_cast<float>(i / 5) * 9.0f);
    auto& o = make("Enemy" + std::to_string(i));
    // A layer in neither mask, so enemies are not targets and do not block each other's view.
    o.setLayer(10);
    o.transform().setPosition(at);
    auto& agent = o.addComponent<engine::NavAgent>();
    agent.speed = 2.0f;
    o.addComponent<engine::AnimationController>().setController(controllerAsset);
    auto& follower = o.addComponent<engine::WaypointFollower>();
    // Two places 5 apart in z and 2 to the side of the start. Enemy 0 starts at (-16, 0, -16) and
    // patrols between (-14, 0, -18.5) and (-14, 0, -13.5), about 2.5 seconds a leg at speed 2.
    for (const float dz : {-2.5f, 2.5f}) {
      auto& place = make("Place", nullptr);
      place.transform().setPosition(at + Vec3(2.0f, 0.0f, dz));
      follower.route.emplace_back(&place);
    }
    o.addComponent<engine::MovementAnimation>();
    auto& view = make("ViewMesh", &o);
    auto& holder = view.addComponent<engine::MeshRenderer>();
    auto& en = o.addComponent<game::Enemy>();
    // The same view settings as World::enemy, except that maskCutawayDst keeps its default.
    en.viewRadius = 8.0f;
    en.viewAngle = 90.0f;
    en.meshResolution = 1.0f;
    en.edgeResolveIterations = 4;
    en.edgeDstThreshold = 0.5f;
    en.targetMask = engine::layerBit(kPlayerLayer);
    en.obstacleMask = engine::layerBit(kWallLayer);
    en.viewMeshFilter = &holder;
    en.move = &follower;
    gameplay.enemies.emplace_back(&o);
  }
  auto& camera = make("Camera").addComponent<game::CameraFollow>();
  camera.isFollowing = true;
  camera.smoothFactor = 0.1f;
  camera.player = &player;

  // Activated last, when the references between the objects are in place.
  e.activateScene(scene);
  // Two simulated seconds, so starts, first routes and buffer growth are over before counting
  // begins.
  for (int i = 0; i < 120; ++i) e.step(kFrame);
  const std::size_t before = sightline::support::allocationCount();
  for (auto _ : state) counted([&] { e.step(kFrame); });
  reportAllocations(state, sightline::support::allocationCount() - before);
  int detected = 0;
  for (const auto& o : gameplay.enemies)
    if (o && o->getComponent<game::Enemy>()->isDetected) ++detected;
  if (detected) state.SkipWithError("an enemy saw the player; the workload is wrong");
}
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

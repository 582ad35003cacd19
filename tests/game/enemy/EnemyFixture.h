// A gameplay scene around one enemy, loaded from a short scene text: the controller with two
// level models, the player on the target layer, the dummy figures, the follow camera and the
// enemy with its agent, animation, patrol follower and view-mesh object. There is no floor, so
// the agent keeps the destinations it is given without walking; the tests move figures by hand.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/AnimationController.h"
#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/nav/MovementAnimation.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/nav/WaypointFollower.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/camera/CameraFollow.h"
#include "game/enemy/DummyPlayer.h"
#include "game/enemy/Enemy.h"
#include "game/gameplay/GameplayScript_Handler.h"

namespace game {

// The enemy's private steps, for tests that look at one of them alone.
class EnemyProbe {
 public:
  // Runs one search at once, without the 12-frame wait of the scheduled one.
  static void search(Enemy& e) { e.FindVisibleTargets(); }
  static void draw(Enemy& e) { e.DrawFieldOfView(); }
  // Dereferences unchecked, so the enemy must already hold its mesh.
  static const engine::Mesh& mesh(const Enemy& e) { return *e.viewMesh; }
  static engine::NavAgent& agent(const Enemy& e) { return *e.agent; }
  // View-mesh rays so far, and whether they go to the cone's own ray caster or to the world.
  static std::uint64_t rays(const Enemy& e) { return e.raysCast_; }
  static void useViewRays(Enemy& e, bool on) { e.useViewRays_ = on; }
};

namespace testing {

// Sixty frames make one second, so a three-second timer is 180 frames.
inline constexpr double kFrame = 1.0 / 60.0;
// The masks in the scene text are written as numbers and must follow these layers: 1 << 8 is the
// enemy's targetMask of 256, and 1 << 9 is its obstacleMask of 512.
inline constexpr int kPlayerLayer = 8;
inline constexpr int kWallLayer = 9;

// Counts the calls an event list makes to it.
class Counter : public engine::Component {
 public:
  // Must equal the type written in the scene text, just as the op name below must equal the one in
  // the event lists.
  static constexpr const char* kTypeName = "Counter";
  static void describe(engine::TypeBuilder<Counter>& t) { t.op("hit", &Counter::hit); }
  int hits = 0;
  void hit() { ++hits; }
};

// References between objects use the id, while the tests look objects up by name. The enemy stands
// at the origin and faces +Z with the player 5 units ahead, inside its radius of 10, so the first
// search finds him unless a test changes that. The enemy's player field names the dummy enemy,
// which lets a test tell whether the start replaced it. Detections and attacks go to two separate
// counters.
inline const char* kEnemyScene = R"({
  "name": "Level 3",
  "objects": [
    {"id": "controller", "name": "GameplayController", "components": [{"type": "GameplayScript_Handler",
      "Levels": ["level0", "level1"], "players": ["player"], "enemies": ["enemy"],
      "gameplayBtn": "buttons", "gpButtons": ["pause"], "failedScreen": "failed"}]},
    {"id": "buttons", "name": "Buttons", "children": [{"id": "pause", "name": "Pause"}]},
    {"id": "failed", "name": "Failed", "active": false},
    {"id": "counters", "name": "Counters", "components": [{"type": "Counter"}],
     "children": [{"id": "attacks", "name": "Attacks", "components": [{"type": "Counter"}]}]},
    {"id": "level0", "name": "Level0", "active": false,
     "components": [{"type": "LevelModel_Handler", "timerScript": "timer0", "player": "player",
                     "dummyPlayer": "dummyPlayer", "dummyEnemy": "dummyEnemy"}],
     "children": [{"id": "timer0", "name": "Timer", "components": [{"type": "TimerScript"}]}]},
    {"id": "level1", "name": "Level1", "active": false,
     "components": [{"type": "LevelModel_Handler", "timerScript": "timer1", "player": "player2",
                     "dummyPlayer": "dummyPlayer2", "dummyEnemy": "dummyEnemy2"}],
     "children": [{"id": "timer1", "name": "Timer", "components": [{"type": "TimerScript"}]}]},
    {"id": "player", "name": "Player", "tag": "Player", "layer": 8, "position": [0, 0, 5],
     "components": [{"type": "SphereCollider", "radius": 0.5}, {"type": "Rigidbody", "useGravity": false}]},
    {"id": "player2", "name": "Player2", "tag": "Player", "layer": 8, "position": [30, 0, 30]},
    {"id": "dummyPlayer", "name": "DummyPlayer", "active": false,
     "components": [{"type": "AnimationController", "controller": "DummyFigure"},
                    {"type": "DummyPlayer", "anim": "dummyPlayer", "boom": "boom"}],
     "children": [{"id": "boom", "name": "Boom", "components": [{"type": "ParticleEffect"}]}]},
    {"id": "dummyPlayer2", "name": "DummyPlayer2", "active": false},
    {"id": "dummyEnemy", "name": "DummyEnemy", "active": false},
    {"id": "dummyEnemy2", "name": "DummyEnemy2", "active": false},
    {"id": "camera", "name": "Camera", "position": [0, 8, -5.5],
     "components": [{"type": "CameraFollow", "isFollowing": true, "smoothFactor": 1}]},
    {"id": "post", "name": "Post", "position": [-3, 0, 2]},
    {"id": "enemy", "name": "Enemy", "layer": 10,
     "components": [
       {"type": "NavAgent"},
       {"type": "AnimationController", "controller": "EnemyFigure"},
       {"type": "WaypointFollower"},
       {"type": "MovementAnimation"},
       {"type": "Enemy", "viewRadius": 10, "viewAngle": 90, "targetMask": 256, "obstacleMask": 512,
        "meshResolution": 0.1, "edgeResolveIterations": 4, "edgeDstThreshold": 0.5,
        "viewMeshFilter": "viewMesh", "move": "enemy", "pos": "post", "player": "dummyEnemy",
        "onDetected": [{"target": "counters", "component": "Counter", "op": "hit"}],
        "onAttack": [{"target": "attacks", "component": "Counter", "op": "hit"}]}],
     "children": [{"id": "viewMesh", "name": "ViewMesh", "components": [{"type": "MeshRenderer"}]}]}
  ]
})";

// Each test gets a fresh engine from SetUp(), then calls load() and start(), or start() alone when
// nothing in the scene needs changing first. A stored level must go in before start(), while
// figures may be moved at any point after load().
class EnemyWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    registerGameTypes(e.types());
    auto& types = e.types();
    // The scene text names its components by type, so these must be registered before load().
    types.add<Counter>();
    types.add<engine::NavAgent>();
    types.add<engine::WaypointFollower>();
    types.add<engine::MovementAnimation>();
    types.add<engine::AnimationController>();
    types.add<engine::ParticleEffect>();
    types.add<engine::SphereCollider>();
    types.add<engine::BoxCollider>();
    types.add<engine::Rigidbody>();
    types.add<engine::MeshRenderer>();

    // The parameters matter most here, since tests read triggers such as isRun and isKick back by
    // name.
    engine::AnimatorControllerDef enemyFigure;
    enemyFigure.parameters = {{"isRun", engine::AnimatorParameterType::Trigger, 0.0f},
                              {"isKick", engine::AnimatorParameterType::Trigger, 0.0f},
                              {"Speed", engine::AnimatorParameterType::Float, 0.0f},
                              {"Direction", engine::AnimatorParameterType::Float, 0.0f}};
    enemyFigure.states = {{"Walk", 0.0f, 1.0f, false, {}}};
    // The name must match the controller field of the enemy in the scene text.
    e.assets().add(engine::AnimatorControllerAsset::create("EnemyFigure", enemyFigure));
    engine::AnimatorControllerDef dummyFigure;
    dummyFigure.parameters = {{"lose", engine::AnimatorParameterType::Bool, 0.0f},
                              {"kick", engine::AnimatorParameterType::Trigger, 0.0f}};
    dummyFigure.states = {{"Stand", 0.0f, 1.0f, false, {}}};
    e.assets().add(engine::AnimatorControllerAsset::create("DummyFigure", dummyFigure));

    e.emplaceService<engine::Input>();
    // The cast is valid because the service is the MemoryStore made in this very call. The pointer
    // lets a test store a selected level before the first frame.
    store = &static_cast<engine::MemoryStore&>(
        e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>()));
    physics = &e.emplaceService<engine::PhysicsWorld>(e);
    e.emplaceService<engine::NavMeshSystem>();
    // The scene list stays empty because load() passes the scene as text.
    scenes = &e.emplaceService<engine::SceneManager>(e, ".", engine::SceneList{});
  }

  // Loads the scene; fields may still be changed before the first frame runs the starts.
  void load() {
    scenes->loadFromString(kEnemyScene, "enemy fixture");
    // These pointers own nothing and are used unchecked, so renaming an object in the scene text
    // breaks the lookups here.
    enemyObject = e.find("Enemy");
    enemy = enemyObject->getComponent<Enemy>();
    player = e.find("Player");
    dummyPlayer = e.find("DummyPlayer");
    dummyEnemy = e.find("DummyEnemy");
    camera = e.find("Camera")->getComponent<CameraFollow>();
    controller = e.find("GameplayController")->getComponent<GameplayScript_Handler>();
    detections = e.find("Counters")->getComponent<Counter>();
    attacks = e.find("Counters/Attacks")->getComponent<Counter>();
  }
  // Loads and runs the first frame (the starts); the first search is 12 frames later.
  void start() {
    // A null enemy stands for a scene not loaded yet, so a test that called load() itself keeps
    // the changes it made.
    if (!enemy) load();
    frames(1);
  }
  void frames(int n) {
    // The step is fixed, so timers run out after a known number of frames however fast the machine
    // is.
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  // Runs up to and including the frame of the next search.
  void nextSearch() { frames(12); }

  // On the default layer the wall is an obstacle to the enemy's view, since layer 9 is in its
  // obstacleMask; pass another layer for a wall outside that mask.
  engine::SceneObject& wall(const engine::Vec3& center, const engine::Vec3& size, int layer = kWallLayer) {
    auto& o = e.createObject("Wall");
    o.setLayer(layer);
    o.transform().setPosition(center);
    o.addComponent<engine::BoxCollider>().setSize(size);
    return o;
  }
  // Lines logged with exactly this text.
  int logLines(const std::string& text) {
    int n = 0;
    for (const auto& line : e.log().captured())
      if (line.text == text) ++n;
    return n;
  }
  engine::AnimationController& animationOf(engine::SceneObject& o) {
    // Only for objects that have the component, in this scene the enemy and DummyPlayer; there is
    // no null check.
    return *o.getComponent<engine::AnimationController>();
  }
  engine::NavAgent& agent() { return *enemyObject->getComponent<engine::NavAgent>(); }
  const engine::Mesh& viewMesh() const { return EnemyProbe::mesh(*enemy); }

  // Owns the services and the scene, so the raw pointers below are good only while it lives. The
  // service pointers are set in SetUp() and the rest stay null until load().
  engine::Engine e;
  engine::MemoryStore* store = nullptr;
  engine::PhysicsWorld* physics = nullptr;
  engine::SceneManager* scenes = nullptr;
  // The player and dummy pointers are the figures of level0; a test that selects level1 must look
  // up its own.
  engine::SceneObject *enemyObject = nullptr, *player = nullptr, *dummyPlayer = nullptr,
                      *dummyEnemy = nullptr;
  Enemy* enemy = nullptr;
  CameraFollow* camera = nullptr;
  GameplayScript_Handler* controller = nullptr;
  // onDetected counts into the first, onAttack into the second.
  Counter *detections = nullptr, *attacks = nullptr;
};

}  // namespace testing
}  // namespace game

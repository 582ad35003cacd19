// A top-down rig around a player: the pivot with its CameraParent and ScreenShake, and the
// camera, 10 up and 10 behind, its pivot 1 above the player. Input and 3D physics installed.
#pragma once

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "game/GameTypes.h"
#include "game/camera/CameraParent.h"
#include "game/camera/ScreenShake.h"
#include "game/camera/TopDownCamera.h"

namespace game::test {

inline constexpr double kFrame = 1.0 / 60.0;
inline constexpr float kDt = 1.0f / 60.0f;

inline void expectNear(const engine::Vec3& a, const engine::Vec3& b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Signed change of a yaw from `before` to `after`, in (-180, 180].
inline float yawChange(float before, float after) {
  float d = std::fmod(after - before, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d <= -180.0f) d += 360.0f;
  return d;
}

class RigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    registerGameTypes(e.types());
    input = &e.emplaceService<engine::Input>();
    physics = &e.emplaceService<engine::PhysicsWorld>(e);
    player = &e.createObject("Player");
    player->setTag("Player");
    auto& body = player->addComponent<engine::CapsuleCollider>();
    body.setCenter({0, 1, 0});
    body.setRadius(0.4f);
    body.setHeight(2.0f);
    pivot = &e.createObject("Rig");
    rig = &pivot->addComponent<CameraParent>();
    shake = &pivot->addComponent<ScreenShake>();
  }

  // The camera's creation hooks it to the rig, so its settings are made while it is inactive.
  void buildCamera(const std::function<void(TopDownCamera&)>& configure = {}) {
    cameraObject = &e.createObject("Camera");
    cameraObject->setActive(false);
    lens = &cameraObject->addComponent<engine::Camera>();
    cam = &cameraObject->addComponent<TopDownCamera>();
    cam->target = player;
    cam->controller = rig;
    cam->height = 10.0f;
    cam->depth = 10.0f;
    cam->yTargetOffset = 1.0f;
    if (configure) configure(*cam);
    cameraObject->setActive(true);
  }

  void frame(int count = 1) {
    for (int i = 0; i < count; ++i) e.step(kFrame);
  }
  double seconds() const { return e.time().time(); }
  engine::Vec3 pivotPosition() const { return pivot->transform().position(); }
  engine::Vec3 goal() const { return player->transform().position() + engine::Vec3(0, 1, 0); }
  float yaw() const { return pivot->transform().eulerAngles().y; }

  engine::Engine e;
  engine::Input* input = nullptr;
  engine::PhysicsWorld* physics = nullptr;
  engine::SceneObject* player = nullptr;
  engine::SceneObject* pivot = nullptr;
  engine::SceneObject* cameraObject = nullptr;
  CameraParent* rig = nullptr;
  ScreenShake* shake = nullptr;
  TopDownCamera* cam = nullptr;
  engine::Camera* lens = nullptr;
};

}  // namespace game::test

// A small walled world for navigation tests: a 20 x 20 floor with its top at y = 0, an engine
// with the navigation system, and helpers to step frames until something holds.
#pragma once

#include <functional>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshObstacle.h"
#include "engine/nav/NavMeshSurface.h"
#include "engine/nav/NavMeshSystem.h"

namespace engine::test {

class NavFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 1.0 / 60.0;
  static constexpr float kDt = static_cast<float>(kFrame);

  NavFixture() {
    engine.log().setConsole(false);
    engine.log().startCapture();
    nav = &engine.emplaceService<NavMeshSystem>();
  }

  SceneObject& floor(const Vec3& center = {0, -0.5f, 0}, const Vec3& size = {20, 1, 20}) {
    SceneObject& o = engine.createObject("Floor");
    o.transform().setPosition(center);
    o.addComponent<NavMeshSurface>().size = size;
    return o;
  }

  SceneObject& wall(const Vec3& center, const Vec3& size, float yaw = 0.0f) {
    SceneObject& o = engine.createObject("Wall");
    o.transform().setPosition(center);
    o.transform().setEulerAngles({0, yaw, 0});
    o.addComponent<NavMeshObstacle>().size = size;
    return o;
  }

  NavAgent& agentAt(const Vec3& position, const char* name = "Agent") {
    SceneObject& o = engine.createObject(name);
    o.transform().setPosition(position);
    return o.addComponent<NavAgent>();
  }

  // Steps until `done` holds or `maxFrames` have run; returns the frames stepped.
  int stepUntil(const std::function<bool()>& done, int maxFrames = 1200) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return i;
      engine.step(kFrame);
    }
    return maxFrames;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }

  Engine engine;
  NavMeshSystem* nav = nullptr;
};

}  // namespace engine::test

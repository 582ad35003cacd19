// Shared by the physics tests: a quiet engine with a physics world, helpers that place colliders,
// and a component that counts the contacts it receives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::test {

// Every contact callback, as "enter Other" / "stay Other" / "exit Other", with the step it came in.
class ContactLog : public Component {
 public:
  static constexpr const char* kTypeName = "ContactLog";
  static void describe(TypeBuilder<ContactLog>& /*t*/) {}
  static inline int step = 0;  // advanced by the fixture's physics steps

  struct Entry {
    std::string what;
    int step;
  };
  std::vector<Entry> entries;
  std::function<void(const std::string&, SceneObject&)> hook;

  void onTriggerEnter(SceneObject& other) override { note("enter", other); }
  void onTriggerStay(SceneObject& other) override { note("stay", other); }
  void onTriggerExit(SceneObject& other) override { note("exit", other); }

  int count(const std::string& what) const {
    int n = 0;
    for (const auto& e : entries) n += e.what == what;
    return n;
  }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.what);
    return out;
  }

 private:
  void note(const std::string& kind, SceneObject& other) {
    entries.push_back({kind + " " + other.name(), step});
    if (hook) hook(kind, other);
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    engine.log().setConsole(false);
    engine.log().startCapture();
    world = &engine.emplaceService<PhysicsWorld>(engine);
    ContactLog::step = 0;
  }

  SceneObject& object(const std::string& name, const Vec3& position = Vec3(0.0f), int layer = 0) {
    SceneObject& o = engine.createObject(name);
    o.transform().setPosition(position);
    o.setLayer(layer);
    return o;
  }
  BoxCollider& box(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1.0f),
                   int layer = 0) {
    auto& c = object(name, position, layer).addComponent<BoxCollider>();
    c.setSize(size);
    return c;
  }
  SphereCollider& sphere(const std::string& name, const Vec3& position, float radius = 0.5f, int layer = 0) {
    auto& c = object(name, position, layer).addComponent<SphereCollider>();
    c.setRadius(radius);
    return c;
  }
  // One physics step per call (frames of exactly the fixed step).
  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      ++ContactLog::step;
      engine.step(Time::kFixedDeltaTime);
    }
  }

  Engine engine;
  PhysicsWorld* world = nullptr;
};

}  // namespace engine::test

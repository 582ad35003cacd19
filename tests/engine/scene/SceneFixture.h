// A small engine with a scene manager over a temporary assets folder, and two test components.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/EventList.h"
#include "engine/scene/SceneManager.h"

namespace scenetest {

// A component with fields of many kinds for scene files to fill: numbers, text, references, a
// list, a colour and an event list. Wiring onPing to another Probe's "count" lets a test see
// through `counted` that a loaded event list really calls its target.
class Probe : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Probe";
  // Scene files use these names, and load errors repeat them, as in "Probe.speed".
  static void describe(engine::TypeBuilder<Probe>& t) {
    t.field("speed", &Probe::speed)
        .field("label", &Probe::label)
        .field("target", &Probe::target)
        .field("partner", &Probe::partner)
        .field("points", &Probe::points)
        .field("colour", &Probe::colour)
        .field("onPing", &Probe::onPing)
        .op("ping", &Probe::ping)
        .op("count", &Probe::count);
  }
  float speed = 1.0f;
  std::string label;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Probe> partner;
  std::vector<int> points;
  engine::Color colour{1.0f};
  engine::EventList onPing;
  // This and awakeCount are not registered as fields; they are tallies for tests to read.
  int counted = 0;
  int awakeCount = 0;
  void awake() override { ++awakeCount; }
  void ping() { onPing.invoke(); }
  void count(int by) { counted += by; }
};

// Stays alive across loads, like the game's single-instance managers.
class Keeper : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Keeper";
  static void describe(engine::TypeBuilder<Keeper>&) {}
  void awake() override { engine().keepAcrossLoads(object()); }
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number plus the test's name keeps tests that run at the same time out of each
    // other's folders.
    root_ = std::filesystem::temp_directory_path() /
            ("sightline-scene-" + std::to_string(std::random_device{}()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "scenes");
    engine_.log().setConsole(false);
    engine_.log().startCapture();
    // Types must be known before a scene that names them is loaded, so they are registered before
    // the test body runs.
    engine_.types().add<Probe>();
    engine_.types().add<Keeper>();
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void write(const std::string& rel, const std::string& text) {
    // Parent folders are made on demand. The temporary stream closes at the end of its statement,
    // so the file is complete when write() returns.
    std::filesystem::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  // Installs a scene manager whose list holds the given (index, name, file) entries.
  engine::SceneManager& manager(std::vector<engine::SceneEntry> entries = {}) {
    engine::SceneList list;
    for (auto& e : entries) list.add(e);
    // Without entries the list is empty, which is enough for tests that load from a string.
    // Relative paths in scenes are resolved against root_.
    return engine_.emplaceService<engine::SceneManager>(engine_, root_, std::move(list));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine_.step(1.0 / 60.0);
  }

  std::filesystem::path root_;
  engine::Engine engine_;
};

}  // namespace scenetest

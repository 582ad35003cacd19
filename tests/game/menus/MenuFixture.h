// Menu screens built in code on an engine with a scene list of tiny scene files (main menu,
// level selection, store exit, both gameplay scenes), the coin store, audio and the platform
// clients. Each target scene carries a counter, so a test can tell how often it was built.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AppServices.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/MemoryStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/gameplay/LevelTable.h"
#include "game/gameplay/StoreScriptHandler.h"
#include "game/services/AdsManager_Vk.h"
#include "game/services/FirebaseAnalyticsGameFunctions.h"
#include "game/services/InitializeIronSource.h"

namespace game::testing {

// Provides a complete small game for menu tests: the Menus constructor starts an engine with
// in-memory or simulated services, writes tiny scene files to a temporary folder, and installs a
// scene manager and a ten-level table over them. Tests that need coins, ads or analytics objects
// call services() next, then build widgets with object(), text() and bar(). Time moves only
// through frames() and seconds(), in fixed steps of this length, so timings don't depend on the
// machine. Scene loads are observed through the active scene's name and the BuildCounter total.
inline constexpr double kFrame = 1.0 / 60.0;

// Counts how many times a scene holding it came to life.
class BuildCounter : public engine::Component {
 public:
  static constexpr const char* kTypeName = "BuildCounter";
  static void describe(engine::TypeBuilder<BuildCounter>&) {}
  // Shared by all engines in the process, so the Menus constructor sets it back to 0; otherwise
  // counts from an earlier test would leak into the next.
  static inline int built = 0;
  void awake() override { ++built; }
};

class MenuTempFolder {
 public:
  MenuTempFolder() {
    std::random_device rd;
    // The random number keeps test processes that run at the same time from writing into, or
    // deleting, each other's folder.
    path_ = std::filesystem::temp_directory_path() / ("sightline-menus-" + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~MenuTempFolder() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error, which matters
    // in a destructor: an exception leaving it would end the test program.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would be a second owner of the same folder, and the first of the two to be destroyed
  // would delete it under the other.
  MenuTempFolder(const MenuTempFolder&) = delete;
  MenuTempFolder& operator=(const MenuTempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Menus {
 public:
  Menus() {
    e.log().setConsole(false);
    e.log().startCapture();
    registerGameTypes(e.types());
    // The scene files written below name this type as a string, so it has to be registered before
    // one of them is loaded.
    e.types().add<BuildCounter>();
    BuildCounter::built = 0;
    e.emplaceService<engine::Input>();
    audio = &e.emplaceService<engine::AudioSystem>();
    // The store is registered under its interface, ProgressStore. The cast back is valid because
    // the object made in this very statement is a MemoryStore.
    store = &static_cast<engine::MemoryStore&>(
        e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>()));
    e.emplaceService<engine::NetworkService>(std::make_unique<engine::SimulatedNetwork>(), "192.0.2.1");
    ads = &e.emplaceService<engine::AdClient>(e.log(), engine::AdSettings{.loadLatency = 0.0});
    analytics = &e.emplaceService<engine::AnalyticsClient>(e.log(), e.time(), std::nullopt);
    app = &e.emplaceService<engine::AppServices>(e.log());
    // External pages are written to the log instead of being opened on the machine that runs the
    // tests.
    app->setLaunching(false);

    engine::SceneList list;
    const std::pair<int, const char*> scenes[] = {
        {1, "MainMenu"}, {2, "LevelSelection"}, {4, "StoreExit"}, {5, "Level 3"}, {6, "Level 2"}};
    for (const auto& [index, name] : scenes) {
      const std::string file = "scene" + std::to_string(index) + ".json";
      // The temporary stream closes at the end of this statement, so the file is complete before
      // the scene manager gets the folder. Index 2, for example, becomes scene2.json with the name
      // "LevelSelection" and one Marker object.
      std::ofstream(folder_.path() / file)
          << R"({"name": ")" << name
          << R"(", "objects": [{"name": "Marker", "components": [{"type": "BuildCounter"}]}]})";
      list.add({index, name, file});
    }
    e.emplaceService<engine::SceneManager>(e, folder_.path(), std::move(list));
    // Levels 0 to 6 in "Level 3", 7 to 9 in "Level 2".
    std::string levels;
    for (int i = 0; i < 10; ++i)
      levels += std::string(i ? ", " : "") + R"({"scene": ")" + (i < 7 ? "Level 3" : "Level 2") +
                R"(", "reward": 100})";
    LevelTable::install(e, LevelTable::parse(R"({"levels": [)" + levels + "]}", "test table"));
  }

  // The objects that outlive the menus: coin store, ad facade and glue, analytics facade.
  void services(std::vector<std::int32_t> prices = {0, 500, 1500, 3000}) {
    auto& root = e.createObject("Services");
    coins = &root.addComponent<StoreScriptHandler>();
    // The position in the list is the character's index: by default character 0 costs nothing and
    // character 1 costs 500.
    coins->costOfProduct = std::move(prices);
    // Ten rewards of 100, matching the ten levels and their rewards in the table installed by the
    // constructor.
    coins->rewardPerLevels = std::vector<std::int32_t>(10, 100);
    facade = &root.addComponent<AdsManager_Vk>();
    glue = &root.addComponent<InitializeIronSource>();
    levelEvents = &root.addComponent<FirebaseAnalyticsGameFunctions>();
    ads->init("key");
  }

  engine::SceneObject& object(const std::string& name, engine::SceneObject* parent = nullptr,
                              bool active = true) {
    auto& o = e.createObject(name, parent);
    // Sets only the object's own flag. A child made active under a hidden panel shows up as soon
    // as the panel does.
    o.setActive(active);
    return o;
  }
  engine::Text& text(const std::string& name, engine::SceneObject* parent = nullptr,
                     const std::string& initial = "") {
    auto& t = object(name, parent).addComponent<engine::Text>();
    t.text = initial;
    return t;
  }
  engine::Image& bar(const std::string& name, engine::SceneObject* parent) {
    auto& i = object(name, parent).addComponent<engine::Image>();
    // Starts empty, so any fill a test sees was put there by the code under test.
    i.setFillAmount(0.0f);
    return i;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame; a plain cast could lose one when the division lands
  // just below a whole number. 2.95 s gives 177 frames, 0.1 s gives 6.
  void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
  engine::SceneManager& scenes() { return engine::SceneManager::of(e); }
  std::string activeScene() { return scenes().activeSceneName(); }

  engine::Engine e;
  // Borrowed from the engine, which owns the services; valid only as long as e.
  engine::AudioSystem* audio = nullptr;
  engine::MemoryStore* store = nullptr;
  engine::AdClient* ads = nullptr;
  engine::AnalyticsClient* analytics = nullptr;
  engine::AppServices* app = nullptr;
  // This pointer and the three after it stay null until services() has run.
  StoreScriptHandler* coins = nullptr;
  AdsManager_Vk* facade = nullptr;
  InitializeIronSource* glue = nullptr;
  FirebaseAnalyticsGameFunctions* levelEvents = nullptr;

 private:
  // Members are built before the constructor body runs, so the folder exists when the scene files
  // are written into it.
  MenuTempFolder folder_;
};

}  // namespace game::testing

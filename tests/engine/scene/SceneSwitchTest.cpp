// Scene switches: immediate loads at the end of the frame, background loads with progress,
// objects that survive loads, and references into an unloaded scene.
#include <gtest/gtest.h>

#include "tests/engine/scene/SceneFixture.h"

namespace scenetest {
namespace {

// Runs scene switches frame by frame and checks when the active scene changes, what survives and
// how a failed load is reported. Set-up writes three scene files, registers them with the manager
// and loads the menu, so each test starts from a running scene. A test then requests a load,
// advances frames, and looks at the manager, the load handle, the engine's objects or the log. The
// request alone changes nothing; the frames that follow carry it out.
class SceneSwitchTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    write("scenes/menu.json", R"({"name": "Menu", "objects": [
      {"id": "m", "name": "MenuThing", "components": [{"type": "Probe"}]},
      {"id": "k", "name": "Keeper", "components": [{"type": "Keeper"}]}]})");
    write("scenes/level.json", R"({"name": "Level", "objects": [{"id": "l", "name": "LevelThing"}]})");
    write("scenes/broken.json", R"({"objects": [{"id": "x", "components": [{"type": "Nope"}]}]})");
    // The indices 1, 5 and 6 differ from the list positions 0, 1 and 2, so mixing the two up would
    // load the wrong scene or none.
    manager({{1, "Menu", "scenes/menu.json"},
             {5, "Level 3", "scenes/level.json"},
             {6, "Broken", "scenes/broken.json"}});
    // Loads without waiting for a frame; "1" is the menu's index given as text.
    engine::SceneManager::of(engine_).loadNow("1");
  }
  engine::SceneManager& sm() { return engine::SceneManager::of(engine_); }
};

TEST_F(SceneSwitchTest, AnImmediateLoadTakesEffectAtTheEndOfTheFrame) {
  // Taken before the switch, so the last check can see this same reference turn empty when its
  // object goes.
  engine::Ref<engine::SceneObject> menuThing = engine_.find("MenuThing");
  sm().loadScene("Level 3");
  EXPECT_EQ(sm().activeSceneName(), "Menu");  // nothing happens before the frame ends
  frames(1);
  EXPECT_EQ(sm().activeSceneName(), "Level 3");
  EXPECT_EQ(sm().activeSceneIndex(), 5);
  EXPECT_NE(engine_.find("LevelThing"), nullptr);
  EXPECT_FALSE(menuThing) << "references into an unloaded scene read absent";
}

TEST_F(SceneSwitchTest, ABackgroundLoadReportsRisingProgressThenDone) {
  auto load = sm().loadSceneAsync(5);
  std::vector<float> seen;
  while (!load->isDone()) {
    seen.push_back(load->progress());
    EXPECT_EQ(sm().activeSceneName(), "Menu");
    frames(1);
    // Bounds the loop: a load that never finishes fails here instead of hanging the test.
    ASSERT_LT(seen.size(), 10u);
  }
  EXPECT_FALSE(load->failed());
  EXPECT_FLOAT_EQ(load->progress(), 1.0f);
  EXPECT_EQ(sm().activeSceneName(), "Level 3");
  ASSERT_GE(seen.size(), 3u);
  EXPECT_FLOAT_EQ(seen.front(), 0.0f);
  // Progress must grow strictly from 0, and the last value seen before completion stays below 1,
  // so 1 is reported only for a finished load.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
  EXPECT_LT(seen.back(), 1.0f);
}

TEST_F(SceneSwitchTest, TwoBackgroundLoadsRunOneAfterTheOther) {
  auto first = sm().loadSceneAsync("Level 3");
  auto second = sm().loadSceneAsync("Menu");
  // Three frames complete the first load but not the second, and three more complete that one,
  // which leaves the menu active.
  frames(3);
  EXPECT_TRUE(first->isDone());
  EXPECT_FALSE(second->isDone());
  frames(3);
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(sm().activeSceneName(), "Menu");
}

TEST_F(SceneSwitchTest, SurvivorsKeepTheirStateAcrossLoads) {
  engine::Ref<engine::SceneObject> keeper = engine_.find("Keeper");
  ASSERT_TRUE(keeper);
  sm().loadScene("Level 3");
  frames(1);
  sm().loadScene("Menu");
  frames(1);
  EXPECT_TRUE(keeper) << "the persistent object was never unloaded";
  EXPECT_EQ(&keeper->scene(), &engine_.persistentScene());
  // The menu loaded again brings its own Keeper, which moves to the persistent scene too.
  int keepers = 0;
  // The comparison adds 1 for a match and 0 otherwise.
  for (auto* o : engine_.allObjects()) keepers += o->name() == "Keeper";
  EXPECT_EQ(keepers, 2);
}

TEST_F(SceneSwitchTest, ABrokenSceneIsLoggedAndTheCurrentSceneStays) {
  EXPECT_EQ(sm().loadFailure(), "");
  auto load = sm().loadSceneAsync("Broken");
  frames(4);
  // Kept for the app, which must not go on as if nothing had happened.
  EXPECT_EQ(sm().loadFailureScene(), "Broken");
  EXPECT_NE(sm().loadFailure().find("unknown component type 'Nope'"), std::string::npos)
      << sm().loadFailure();
  EXPECT_TRUE(load->isDone());
  EXPECT_TRUE(load->failed());
  EXPECT_NE(load->error().find("unknown component type 'Nope'"), std::string::npos) << load->error();
  EXPECT_EQ(sm().activeSceneName(), "Menu");
  EXPECT_NE(engine_.find("MenuThing"), nullptr);
  EXPECT_TRUE(engine_.log().contains("broken.json"));

  // An unknown name does not throw at the call. It is logged when the frame ends, and the failure
  // recorded earlier is not overwritten.
  sm().loadScene("No Such Scene");
  frames(1);
  EXPECT_EQ(sm().activeSceneName(), "Menu");
  EXPECT_TRUE(engine_.log().contains("no scene 'No Such Scene'"));
  EXPECT_EQ(sm().loadFailureScene(), "Broken") << "the first failure is the one reported";
}

TEST_F(SceneSwitchTest, AnImmediateLoadOfABrokenSceneIsKeptAsTheFailure) {
  sm().loadScene("Broken");
  frames(1);
  EXPECT_EQ(sm().activeSceneName(), "Menu");
  EXPECT_EQ(sm().loadFailureScene(), "Broken");
  EXPECT_NE(sm().loadFailure().find("broken.json"), std::string::npos) << sm().loadFailure();
}

}  // namespace
}  // namespace scenetest

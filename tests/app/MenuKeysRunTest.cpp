// The menus in process on the real assets: the back key does what a phone's back does on every
// screen, and the settings screen's choices land in the progress store and take effect where
// they apply (music and sound volumes, the gameplay stick, the guards' cones).
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/Runtime.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Joystick.h"
#include "engine/platform/Screen.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/enemy/ConeOutline.h"
#include "game/gameplay/SoundManager.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

class MenuKeysRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::RuntimeConfig config;
    config.assetsRoot = std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets";
    config.consoleLog = false;
    config.network = "offline";
    config.launchPages = false;
    runtime_ = std::make_unique<app::Runtime>(config);
    runtime_->openStore();
    engine::Screen::install(e(), "phone");
  }
  engine::Engine& e() { return runtime_->engine(); }
  engine::ProgressStore& store() { return e().service<engine::ProgressStore>(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e().step(kFrame);
  }
  void open(const std::string& scene) {
    engine::SceneManager::of(e()).loadScene(scene);
    frames(3);
  }
  std::string scene() { return engine::SceneManager::of(e()).activeSceneName(); }
  // A press of the back key: down in one frame, up in the next.
  void back() {
    e().service<engine::Input>().queueKey(engine::Key::Escape, true);
    frames(1);
    e().service<engine::Input>().queueKey(engine::Key::Escape, false);
    frames(1);
  }
  void click(const std::string& path) {
    e().service<engine::Input>().queueClick(path);
    frames(1);
  }
  bool active(const std::string& path) {
    const engine::SceneObject* o = e().find(path);
    return o && o->activeInHierarchy();
  }
  std::string text(const std::string& path) {
    const engine::SceneObject* o = e().find(path);
    const engine::Text* t = o ? o->getComponent<engine::Text>() : nullptr;
    return t ? t->text : "<no text at " + path + ">";
  }
  // Frames until the active scene is `name`, at most a second.
  bool reaches(const std::string& name) {
    for (int i = 0; i < 60 && scene() != name; ++i) frames(1);
    return scene() == name;
  }

  std::unique_ptr<app::Runtime> runtime_;
};

TEST_F(MenuKeysRunTest, TheBackKeyGoesBackAsAPhonesBackDoes) {
  open("LevelSelection");
  back();
  EXPECT_TRUE(reaches("MainMenu")) << "level selection goes back to the main menu";

  open("CharacterStore");
  e().find("Canvas/NotEnoughCoins")->setActive(true);
  frames(1);
  back();
  frames(5);
  EXPECT_FALSE(active("Canvas/NotEnoughCoins")) << "the back key closes the message first";
  EXPECT_EQ(scene(), "CharacterStore");
  back();
  EXPECT_TRUE(reaches("MainMenu")) << "the store goes back to the main menu";

  // The main menu asks before quitting; back again (or "stay") keeps the game open.
  frames(2);
  back();
  EXPECT_TRUE(active("Canvas/QuitDialog"));
  back();
  EXPECT_FALSE(active("Canvas/QuitDialog"));
  click("Canvas/Safe/Quit");
  EXPECT_TRUE(active("Canvas/QuitDialog")) << "the quit button asks too";
  click("Canvas/QuitDialog/Stay");
  EXPECT_FALSE(active("Canvas/QuitDialog"));
  EXPECT_EQ(scene(), "MainMenu");

  // An open settings screen closes on back, and that press asks nothing more.
  click("Canvas/Safe/Settings");
  ASSERT_TRUE(active("Canvas/SettingsDialog"));
  back();
  frames(2);
  EXPECT_FALSE(active("Canvas/SettingsDialog"));
  EXPECT_FALSE(active("Canvas/QuitDialog"));

  // In play the back key pauses.
  open("Level 3");
  click("Canvas/ObjectiveDialog");
  back();
  EXPECT_TRUE(active("Canvas/PauseDialog"));
}

TEST_F(MenuKeysRunTest, SettingsAreStoredAndTakeEffectInPlay) {
  open("Splash");  // the sound manager lives from the splash on
  open("MainMenu");
  ASSERT_TRUE(game::SoundManager::_SoundManager);
  click("Canvas/Safe/Settings");
  const std::string s = "Canvas/SettingsDialog/Safe/";
  EXPECT_EQ(text(s + "MusicValue"), "100%");
  for (int i = 0; i < 3; ++i) click(s + "MusicDown");
  click(s + "SoundsDown");
  click(s + "SoundsUp");
  click(s + "SoundsUp");  // already at the top
  EXPECT_FLOAT_EQ(store().getFloat("MusicVol", -1.0f), 0.7f);
  EXPECT_FLOAT_EQ(store().getFloat("SFXVol", -1.0f), 1.0f);
  EXPECT_EQ(text(s + "MusicValue"), "70%");
  EXPECT_FLOAT_EQ(game::SoundManager::_SoundManager->musicSource->volume(), 0.7f)
      << "the menu music follows the setting at once";
  for (int i = 0; i < 12; ++i) click(s + "SoundsDown");
  EXPECT_FLOAT_EQ(store().getFloat("SFXVol", -1.0f), 0.0f) << "a volume stops at 0";
  EXPECT_FLOAT_EQ(game::SoundManager::_SoundManager->sfxSource->volume(), 0.0f);

  click(s + "Cones");
  click(s + "Stick");
  click(s + "StickSizeUp");
  click(s + "StickSizeUp");  // already the largest
  click(s + "Hand");
  EXPECT_EQ(store().getInt("ConeStyle", -1), 1);
  EXPECT_EQ(store().getInt("StickFixed", -1), 1);
  EXPECT_FLOAT_EQ(store().getFloat("StickScale", -1.0f), 1.25f);
  EXPECT_EQ(store().getInt("LeftHanded", -1), 1);
  EXPECT_EQ(text(s + "Cones/Label"), "COLOUR-BLIND");
  EXPECT_EQ(text(s + "Stick/Label"), "FIXED");
  EXPECT_EQ(text(s + "StickSizeValue"), "LARGE");
  EXPECT_EQ(text(s + "Hand/Label"), "LEFT");

  // In play: gameplay music at its own level times the setting, a fixed large stick on the
  // left, blue cones with the wide dark band.
  open("Level 3");
  EXPECT_FLOAT_EQ(game::SoundManager::_SoundManager->musicSource->volume(), 0.65f * 0.7f);
  click("Canvas/ObjectiveDialog");  // the stick comes with the gameplay buttons
  frames(1);
  const engine::SceneObject* stickObject = e().find("Canvas/Hud/Controls/Joystick");
  ASSERT_NE(stickObject, nullptr);
  const auto* stick = stickObject->getComponent<engine::Joystick>();
  EXPECT_FALSE(stick->floating);
  EXPECT_FLOAT_EQ(stick->radius, 150.0f * 1.25f);
  EXPECT_FLOAT_EQ(stickObject->getComponent<engine::RectTransform>()->anchorMin.x, 0.3f);
  EXPECT_GT(stick->area.z, 0.0f) << "a fixed stick takes presses on its own element only";
  const engine::SceneObject* outline = e().find("Level0/Guards/Guard1/ViewOutline");
  ASSERT_NE(outline, nullptr);
  const auto* band = outline->getComponent<game::ConeOutline>();
  EXPECT_TRUE(band->colourBlindStyle());
  EXPECT_EQ(band->source->color, band->colourBlindFill);
}

}  // namespace

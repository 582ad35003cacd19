// The main menu: first-run coins, the "ComingFromGP" key, the per-frame bar, the sound toggle
// and its face after a return to the menu, the time scale, quit and the external pages.
#include "game/menus/MainMenu_Manager.h"

#include "MenuFixture.h"

namespace game::testing {
namespace {

// Drives the main menu without a scene file: MenuScene creates the widgets the menu needs, build()
// wires a MainMenu_Manager to them and runs one frame, and the tests then call the button methods
// directly. Results are read back from the widgets, the store, the audio listener, the clock and
// the captured log. A test creates Menus first, calls services() so the coin store exists, and
// only then builds the scene. MenuScene holds just a reference and borrowed pointers, so Menus has
// to outlive it.
struct MenuScene {
  explicit MenuScene(Menus& menus) : m(menus) {
    auto& canvas = m.object("Canvas");
    coinsText = &m.text("Coins", &canvas, "as the scene shows it");
    panel = &m.object("Loading", &canvas, false);
    percent = &m.text("Percent", panel);
    bar = &m.bar("Bar", panel);
    settings = &m.object("Settings", &canvas, false);
    soundButton = &m.object("Sound", &canvas).addComponent<engine::Image>();
    soundButton->sprite = "scene face";
  }
  MainMenu_Manager& build(bool isLoading = false) {
    auto& o = m.e.createObject("MenuManager");
    // Kept inactive while the fields are filled in, so whatever the manager does on activation
    // already finds its widgets wired.
    o.setActive(false);
    menu = &o.addComponent<MainMenu_Manager>();
    menu->isLoading = isLoading;
    menu->LoadingBar = bar;
    menu->loading_Text = percent;
    menu->loadingPanel = panel;
    menu->settingsDialoug = settings;
    menu->soundButton = soundButton;
    menu->soundOn = "sound-on";
    menu->SoundOff = "sound-off";
    menu->UserCoinsText = coinsText;
    o.setActive(true);
    // Runs the manager's first frame, so callers see the menu after its start-up work; a bar that
    // is loading has by then moved one step.
    m.frames(1);
    return *menu;
  }
  Menus& m;
  engine::Text *coinsText = nullptr, *percent = nullptr;
  engine::SceneObject *panel = nullptr, *settings = nullptr;
  engine::Image *bar = nullptr, *soundButton = nullptr;
  MainMenu_Manager* menu = nullptr;
};

TEST(MainMenu, TheFirstRunGrantsTenThousandCoinsAndShowsThem) {
  Menus m;
  m.services();
  MenuScene s(m);
  s.build();
  EXPECT_EQ(s.coinsText->text, "10000");
  EXPECT_EQ(MainMenu_Manager::mmsh.get(), s.menu);
}

TEST(MainMenu, ALaterRunShowsTheStoredBalance) {
  Menus m;
  m.services();
  // Uses up the first-run grant before the menu exists. The menu's own start must then leave the
  // 250 alone instead of putting 10000 back.
  m.coins->firstTimeComing(10000);
  m.coins->setTotalEarnedCoins(250);
  MenuScene s(m);
  s.build();
  EXPECT_EQ(s.coinsText->text, "250");
}

class ComingFromGameplay : public ::testing::TestWithParam<int> {};

TEST_P(ComingFromGameplay, IsClearedOnEntry) {
  Menus m;
  m.services();
  m.store->setInt("ComingFromGP", GetParam());
  MenuScene s(m);
  s.build();
  // The default of -1 tells a missing key from a stored 0, so the menu has to leave a real 0
  // behind, whichever value was there before.
  EXPECT_EQ(m.store->getInt("ComingFromGP", -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, ComingFromGameplay, ::testing::Values(0, 1));

TEST(MainMenu, TheBarFillsIn167FramesAndThenStops) {
  Menus m;
  m.services();
  MenuScene s(m);
  s.build(true);  // its start frame is the first step
  // With the frame inside build() this makes 166 steps. 0.996 / 166 is 0.006 a step, so step 167
  // would reach 1.002 and has to end at exactly 1, which also clears isLoading.
  m.frames(165);
  EXPECT_LT(s.bar->fillAmount(), 1.0f);
  EXPECT_NEAR(s.bar->fillAmount(), 0.996f, 1e-4f);
  EXPECT_TRUE(s.menu->isLoading);
  m.frames(1);
  EXPECT_EQ(s.bar->fillAmount(), 1.0f);
  EXPECT_FALSE(s.menu->isLoading);
}

TEST(MainMenu, TheBarStaysWhenTheSceneDoesNotAnimateIt) {
  Menus m;
  m.services();
  MenuScene s(m);
  s.build(false);
  m.frames(10);
  EXPECT_EQ(s.bar->fillAmount(), 0.0f);
}

TEST(MainMenu, TheSoundToggleMutesAndUnmutes) {
  Menus m;
  m.services();
  MenuScene s(m);
  s.build();
  // The widget started with "scene face", so this shows that the menu sets the sprite at start and
  // not only on a press.
  EXPECT_EQ(s.soundButton->sprite, "sound-on");
  s.menu->SoundToggle();
  EXPECT_EQ(m.audio->listenerVolume(), 0.0f);
  EXPECT_EQ(s.soundButton->sprite, "sound-off");
  s.menu->SoundToggle();
  EXPECT_EQ(m.audio->listenerVolume(), 1.0f);
  EXPECT_EQ(s.soundButton->sprite, "sound-on");
}

TEST(MainMenu, AfterMutingAndComingBackTheButtonShowsTheSilenceAndThePressUnmutes) {
  Menus m;
  m.services();
  {
    // The inner scope ends only the helper and its pointers. The menu objects belong to the engine
    // and stay until the scene is replaced below.
    MenuScene first(m);
    first.build();
    first.menu->SoundToggle();
  }
  // Leave the menu and come back: a new menu over the same, still muted, listener.
  m.scenes().loadScene("MainMenu");
  // The scene switch happens during a frame, not inside loadScene().
  m.frames(1);
  EXPECT_EQ(m.audio->listenerVolume(), 0.0f);
  MenuScene again(m);
  again.build();
  // The new menu has to take its state from the listener. If it assumed sound on, the first press
  // would mute again and the player would need two presses to hear anything.
  EXPECT_FALSE(again.menu->soundIsOn());
  EXPECT_EQ(again.soundButton->sprite, "sound-off");
  again.menu->SoundToggle();
  EXPECT_EQ(m.audio->listenerVolume(), 1.0f);
  EXPECT_EQ(again.soundButton->sprite, "sound-on");
  again.menu->SoundToggle();
  EXPECT_EQ(m.audio->listenerVolume(), 0.0f);
  // The static reference has to follow the newest menu, not keep pointing at the one that went
  // with the old scene.
  EXPECT_EQ(MainMenu_Manager::mmsh.get(), again.menu);
}

TEST(MainMenu, TheTimeScaleIsOneInTheMenuWhateverGameplayLeft) {
  Menus m;
  m.services();
  m.e.time().setTimeScale(0.01f);
  MenuScene s(m);
  s.build();
  EXPECT_EQ(m.e.time().timeScale(), 1.0f);
}

TEST(MainMenu, SettingsDialogQuitAndPages) {
  Menus m;
  m.services();
  m.app->addPage("privacyPolicyUrl", "https://example.com/privacy");
  m.app->addPage("developerPageUrl", "https://example.com/developer");
  m.app->addPage("storePageUrl", "https://example.com/store");
  MenuScene s(m);
  s.build();
  s.menu->settingsDialougStatus(true);
  EXPECT_TRUE(s.settings->activeSelf());
  s.menu->settingsDialougStatus(false);
  EXPECT_FALSE(s.settings->activeSelf());
  s.menu->OpenPrivacyLink();
  s.menu->OpenMoreapps();
  s.menu->rateUsApp();
  // Menus turns launching off, so opening a page only leaves a log line that can be checked here.
  EXPECT_TRUE(m.e.log().contains("would open https://example.com/privacy"));
  EXPECT_TRUE(m.e.log().contains("would open https://example.com/developer"));
  EXPECT_TRUE(m.e.log().contains("would open https://example.com/store"));
  // Checked before the press, so the quit request below can only come from Exitbtn().
  EXPECT_FALSE(m.app->quitRequested());
  s.menu->Exitbtn();
  EXPECT_TRUE(m.app->quitRequested());
}

TEST(MainMenu, PlayShowsThePanelAndLoadsTheLevelSelection) {
  Menus m;
  m.services();
  MenuScene s(m);
  s.build();
  s.menu->Play();
  EXPECT_TRUE(s.panel->activeSelf());
  EXPECT_EQ(s.percent->text, "0%");
  // The load takes several frames. The loop stops on arrival and gives up after ten, leaving the
  // assertion below to report a load that never finished.
  for (int i = 0; i < 10 && m.activeScene() != "LevelSelection"; ++i) m.frames(1);
  EXPECT_EQ(m.activeScene(), "LevelSelection");
}

}  // namespace
}  // namespace game::testing

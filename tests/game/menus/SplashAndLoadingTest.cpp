// The splash hand-over, the timed self-hide, the immediate way back to the menu, and the
// progress load every screen uses: percentage text, bar, missing bar and double starts.
#include "MenuFixture.h"
#include "game/menus/MainMenu_Manager.h"
#include "game/menus/ProgressLoad.h"
#include "game/menus/SceneLoad.h"
#include "game/menus/Splash.h"
#include "game/menus/load.h"

namespace game::testing {
namespace {

// Covers the timed and loading helpers around the menus: the percentage display, the splash delay,
// the panel that hides itself, the direct scene switch and the shared progress load. The
// percentage cases call showLoadProgress() on a bare engine, while the others use Menus and move
// time by frames. Delays are checked from both sides, just before and just after they are due, and
// BuildCounter shows how often a target scene was really built.
struct PercentCase {
  float progress;
  const char* text;
};

class LoadPercentages : public ::testing::TestWithParam<PercentCase> {};

TEST_P(LoadPercentages, AreTruncatedWholeNumbersWithAPercentSign) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& text = e.createObject("Text").addComponent<engine::Text>();
  auto& bar = e.createObject("Bar").addComponent<engine::Image>();
  showLoadProgress(text, &bar, GetParam().progress);
  EXPECT_EQ(text.text, GetParam().text);
  EXPECT_FLOAT_EQ(bar.fillAmount(), GetParam().progress);
  // Cleared so that the second call has to write the text again for the check to pass.
  text.text = "";
  showLoadProgress(text, nullptr, GetParam().progress);  // no bar: the text still shows
  EXPECT_EQ(text.text, GetParam().text);
}

// 0.456 and 0.999 show that the value is cut off and not rounded: 45%, not 46%, and 99%, not 100%.
// 0.07 must still give 7%, although its product with 100 lies close to a whole number.
INSTANTIATE_TEST_SUITE_P(Values, LoadPercentages,
                         ::testing::Values(PercentCase{0.0f, "0%"}, PercentCase{0.456f, "45%"},
                                           PercentCase{0.9f, "90%"}, PercentCase{0.999f, "99%"},
                                           PercentCase{0.07f, "7%"}));

TEST(Splash, ShowsItsPictureAndOpensTheMainMenuThreeSecondsAfterLoads) {
  Menus m;
  auto& image = m.object("SplashImage").addComponent<engine::Image>();
  auto& splash = m.object("Splash").addComponent<Splash>();
  splash.SplashImage = &image;
  splash.splashSprite = "logo";
  m.frames(1);
  EXPECT_EQ(image.sprite, "logo");
  splash.Loads();
  // 177 frames, three short of the 180 that make 3 s; the 6 frames that follow carry it past the
  // mark.
  m.seconds(2.95);
  EXPECT_NE(m.activeScene(), "MainMenu");
  m.seconds(0.1);
  EXPECT_EQ(m.activeScene(), "MainMenu");
}

TEST(Splash, WaitsScaledTime) {
  Menus m;
  auto& splash = m.object("Splash").addComponent<Splash>();
  m.frames(1);
  m.e.time().setTimeScale(0.5f);
  splash.Loads();
  // At half speed 5.9 s of frames count as 2.95 s, so the splash is still waiting; another 0.2 s
  // brings it to 3.05 s.
  m.seconds(5.9);
  EXPECT_NE(m.activeScene(), "MainMenu");
  m.seconds(0.2);
  EXPECT_EQ(m.activeScene(), "MainMenu");
}

TEST(TimedHide, HidesItsObjectFourSecondsAfterStartAndOnlyOnce) {
  Menus m;
  auto& panel = m.object("Panel");
  panel.addComponent<load>();
  m.seconds(3.9);
  EXPECT_TRUE(panel.activeSelf());
  m.seconds(0.2);
  EXPECT_FALSE(panel.activeSelf());
  // Showing the panel again must not restart the timer: it belongs to the component's start, not
  // to activation.
  panel.setActive(true);
  m.seconds(5.0);
  EXPECT_TRUE(panel.activeSelf());
}

TEST(SceneLoad, SwitchesToTheMainMenuAtTheEndOfTheFrame) {
  Menus m;
  auto& back = m.object("Back").addComponent<SceneLoad>();
  m.frames(1);
  back.LoadScene();
  EXPECT_NE(m.activeScene(), "MainMenu");
  m.frames(1);
  EXPECT_EQ(m.activeScene(), "MainMenu");
  // No other BuildCounter exists in this test, so 1 means the menu scene was built exactly once.
  EXPECT_EQ(BuildCounter::built, 1);
}

TEST(ProgressLoad, ShowsThePanelAndEachFramesProgressUntilTheSceneIsLive) {
  Menus m;
  auto& panel = m.object("Loading", nullptr, false);
  auto& text = m.text("Percent", &panel, "scene text");
  auto& bar = m.bar("Bar", &panel);
  // Any component can own the routine; this one only serves as a host. It also raises the counter,
  // so this test doesn't check the count.
  auto& owner = m.object("Owner").addComponent<BuildCounter>();
  m.frames(1);
  std::vector<std::string> seen;
  // The routine runs up to its first wait inside this call, so the panel and "0%" are there before
  // a frame has passed.
  owner.startRoutine(progressLoad(owner, &panel, &text, &bar, "LevelSelection"));
  EXPECT_TRUE(panel.activeSelf());
  seen.push_back(text.text);
  // The text goes with its scene once the new one is live.
  const engine::Ref<engine::Text> live(&text);
  for (int i = 0; i < 10 && m.activeScene() != "LevelSelection"; ++i) {
    m.frames(1);
    if (live) seen.push_back(live->text);
  }
  EXPECT_EQ(m.activeScene(), "LevelSelection");
  // Written before the first stage and after each stage that was not the last; never 100%.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "0%");
  for (const auto& s : seen) EXPECT_NE(s, "100%");
}

TEST(ProgressLoad, PressingPlayTwiceStartsTwoLoads) {
  Menus m;
  m.services();
  auto& panel = m.object("Loading", nullptr, false);
  auto& menu = m.object("Menu").addComponent<MainMenu_Manager>();
  menu.loadingPanel = &panel;
  menu.loading_Text = &m.text("Percent", &panel);
  m.frames(1);
  menu.Play();
  menu.Play();
  // Runs all ten frames instead of stopping on arrival, since the second load may finish after the
  // first has already made the scene active.
  for (int i = 0; i < 10; ++i) m.frames(1);
  EXPECT_EQ(m.activeScene(), "LevelSelection");
  // Play() has no guard against a second press: both loads run to the end and the level selection
  // is built twice.
  EXPECT_EQ(BuildCounter::built, 2);
}

}  // namespace
}  // namespace game::testing

// Level selection: lock markers from "TotalLevelsUnlocked", the scene of each level from the
// level table, what a pick stores and sends, locked picks (a shake and a hint), won marks, the
// balance text and the way back.
#include "game/menus/LevelSelection.h"

#include "MenuFixture.h"
#include "engine/ui/RectTransform.h"

namespace game::testing {
namespace {

// The number of tiles drawn in the test screen. It is also the first index that has no tile.
constexpr int kLevels = 10;

// Builds the level screen by hand and keeps pointers to the parts the tests look at. Construction
// and build() are separate so that a test can change the store or the level table before the
// selection reads them.
struct SelectionScene {
  explicit SelectionScene(Menus& menus) : m(menus) {
    auto& canvas = m.object("Canvas");
    parent = &m.object("Levels", &canvas);
    for (int i = 0; i < kLevels; ++i) {
      auto& button = m.object("Level" + std::to_string(i), parent);
      auto& rect = button.addComponent<engine::RectTransform>();
      // Tiles are 80 wide and stand 100 apart, at known offsets. The shake tests measure movement
      // against these numbers.
      rect.offsetMin = {100.0f * i, 0.0f};
      rect.offsetMax = {100.0f * i + 80.0f, 80.0f};
      tiles.push_back(&rect);
      // Lock markers begin visible and won marks hidden. A tile the selection failed to handle
      // would therefore look locked and not won.
      locks.push_back(&m.object("Lock", &button));
      won.push_back(&m.object("Won", &button, false));
    }
    coinsText = &m.text("Coins", &canvas, "as drawn");
    hint = &m.object("Hint", &canvas, false);
    hintText = &m.text("Text", hint, "");
    panel = &m.object("Loading", &canvas, false);
    percent = &m.text("Percent", panel);
    bar = &m.bar("Bar", panel);
  }
  // Wires the component and runs one frame so that it can draw its markers. Anything that should
  // affect the markers has to be stored before this call.
  LevelSelection& build() {
    selection = &m.object("Selection").addComponent<LevelSelection>();
    selection->levelsParent = parent;
    selection->UserCoinsText = coinsText;
    selection->loadingPanel = panel;
    selection->loading_Text = percent;
    selection->LoadingBar = bar;
    selection->lockedHint = hint;
    selection->lockedHintText = hintText;
    m.frames(1);
    return *selection;
  }
  std::vector<bool> locked() const {
    std::vector<bool> out;
    for (auto* l : locks) out.push_back(l->activeSelf());
    return out;
  }
  // Frames until the screen has gone with its scene.
  void untilLoaded() {
    // The panel belongs to the scene that is being replaced, so its plain pointer dangles after
    // the load. The Ref reads as false then and ends the loop, and the limit of ten frames stops a
    // load that never comes.
    const engine::Ref<engine::SceneObject> live(panel);
    for (int i = 0; i < 10 && live; ++i) m.frames(1);
  }

  Menus& m;
  engine::SceneObject *parent = nullptr, *panel = nullptr, *hint = nullptr;
  std::vector<engine::SceneObject*> locks, won;
  std::vector<engine::RectTransform*> tiles;
  engine::Text *coinsText = nullptr, *percent = nullptr, *hintText = nullptr;
  engine::Image* bar = nullptr;
  LevelSelection* selection = nullptr;
};

// One row of the lock test: the stored number and the last tile index that should be open.
struct UnlockCase {
  int stored;  // -1: absent
  int unlockedUpTo;
};

class LockMarkers : public ::testing::TestWithParam<UnlockCase> {};

TEST_P(LockMarkers, AreHiddenUpToTheStoredLevel) {
  Menus m;
  m.services();
  if (GetParam().stored >= 0) m.store->setInt("TotalLevelsUnlocked", GetParam().stored);
  SelectionScene s(m);
  s.build();
  ASSERT_EQ(s.selection->Levels.size(), static_cast<std::size_t>(kLevels));
  std::vector<bool> expected;
  // Tiles up to and including the stored index lose their lock. A stored 3 opens indexes 0 to 3,
  // which is four tiles.
  for (int i = 0; i < kLevels; ++i) expected.push_back(i > GetParam().unlockedUpTo);
  EXPECT_EQ(s.locked(), expected);
}

// An absent key acts like 0, so the first level is open on a new install. A stored number past the
// last tile opens all ten and must not reach beyond the list.
INSTANTIATE_TEST_SUITE_P(Stored, LockMarkers,
                         ::testing::Values(UnlockCase{-1, 0}, UnlockCase{0, 0}, UnlockCase{3, 3},
                                           UnlockCase{kLevels - 1, kLevels - 1},
                                           UnlockCase{kLevels + 5, kLevels - 1}));

TEST(LevelSelection, ALockedLevelIgnoresThePress) {
  Menus m;
  m.services();
  SelectionScene s(m);
  s.build();
  s.selection->selectLevel(1);
  s.selection->selectLevel(kLevels);  // no such button
  EXPECT_FALSE(m.store->hasKey("SelectedLevel"));
  EXPECT_FALSE(s.panel->activeSelf());
  EXPECT_TRUE(m.analytics->events().empty());
  // No ad request is counted either: a refused press must have none of the side effects of a real
  // pick.
  EXPECT_EQ(m.ads->stats().interstitialLoads, 0);
}

TEST(LevelSelection, ALockedPickShakesItsTileAndSaysWhichLevelToWinFirst) {
  Menus m;
  m.services();
  // A stored 2 means index 2 is the highest open level. Players see it as level 3, which is the
  // number the hint must name, although the pick was index 6.
  m.store->setInt("TotalLevelsUnlocked", 2);
  SelectionScene s(m);
  s.build();
  const engine::Vec2 rest = s.tiles[6]->offsetMin;
  s.selection->selectLevel(6);
  EXPECT_TRUE(s.hint->activeSelf());
  EXPECT_EQ(s.hintText->text, "Win level 3 first") << "levels show from 1; level index 2 is the one to win";
  float widest = 0.0f;
  // The movement is sampled frame by frame and the largest distance kept, because the tile swings
  // both ways and may pass through its rest position on any single frame.
  for (int i = 0; i < 12; ++i) {
    m.frames(1);
    widest = std::max(widest, std::abs(s.tiles[6]->offsetMin.x - rest.x));
    EXPECT_EQ(s.tiles[6]->offsetMin.y, rest.y) << "the shake is side to side";
  }
  EXPECT_GT(widest, 5.0f) << "the tile moved";
  m.seconds(0.5);
  EXPECT_EQ(s.tiles[6]->offsetMin.x, rest.x) << "and came back to rest";
  // The right edge returns to rest.x + 80 as well, so the shake has moved the tile without
  // stretching it.
  EXPECT_EQ(s.tiles[6]->offsetMax.x, rest.x + 80.0f);
  // A pause of the game does not hold the hint: it runs on real time.
  m.e.time().setTimeScale(0.01f);
  // The scale of 0.01 was set before this wait. A hint on game time would need a hundred times as
  // long and would still be visible below.
  m.seconds(s.selection->lockedHintSeconds);
  EXPECT_FALSE(s.hint->activeSelf());
  EXPECT_FALSE(m.store->hasKey("SelectedLevel"));
  EXPECT_FALSE(s.panel->activeSelf());
}

TEST(LevelSelection, ASecondLockedPickPutsTheFirstTileBackAtRest) {
  Menus m;
  m.services();
  SelectionScene s(m);
  s.build();
  const engine::Vec2 rest = s.tiles[4]->offsetMin;
  s.selection->selectLevel(4);
  m.frames(3);
  s.selection->selectLevel(5);
  // The first shake is cut short after three frames. Its tile must go straight back to the rest
  // offset, or it would stay crooked once the shake moves on to another tile.
  EXPECT_EQ(s.tiles[4]->offsetMin.x, rest.x);
  EXPECT_EQ(s.hintText->text, "Win level 1 first");
}

TEST(LevelSelection, WonLevelsShowTheirMarkAndTilesPastTheTableAreHidden) {
  Menus m;
  m.services();
  // Open and won are stored apart. Indexes 0 to 3 are open, but only 0 and 2 carry a LevelWon key,
  // so index 1 must be open without a mark.
  m.store->setInt("TotalLevelsUnlocked", 3);
  m.store->setInt("LevelWon0", 1);
  m.store->setInt("LevelWon2", 1);
  // The table lists six levels for ten tiles, so tiles 6 to 9 have nothing to load and are hidden.
  // It also gives index 3 the scene "Level 2", which the pick below confirms.
  LevelTable::install(m.e, LevelTable::parse(R"({"levels": [{"scene": "Level 3", "reward": 1},
      {"scene": "Level 3", "reward": 1}, {"scene": "Level 3", "reward": 1}, {"scene": "Level 2", "reward": 1},
      {"scene": "Level 2", "reward": 1}, {"scene": "Level 2", "reward": 1}]})",
                                             "test table"));
  SelectionScene s(m);
  s.build();
  std::vector<bool> marks, shown;
  for (int i = 0; i < kLevels; ++i) {
    marks.push_back(s.won[i]->activeSelf());
    shown.push_back(s.tiles[i]->object().activeSelf());
  }
  EXPECT_EQ(marks, (std::vector<bool>{true, false, true, false, false, false, false, false, false, false}))
      << "level 1 was opened (skipped) but not won";
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, true, true, false, false, false, false}));
  s.selection->selectLevel(3);
  s.untilLoaded();
  EXPECT_EQ(m.activeScene(), "Level 2") << "the table decides the scene";
}

TEST(LevelSelection, TheMarkerDecidesNotTheStore) {
  Menus m;
  m.services();
  SelectionScene s(m);
  s.build();
  // The lock on tile 3 was drawn while only index 0 was open. The pick goes by that visible
  // marker, so a later change in the store does not open the tile until the screen is drawn again.
  m.store->setInt("TotalLevelsUnlocked", 5);  // unlocked after the screen was drawn
  s.selection->selectLevel(3);
  EXPECT_FALSE(m.store->hasKey("SelectedLevel"));
}

struct SceneCase {
  int level;
  const char* scene;
};

class LevelScenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(LevelScenes, APickStoresTheLevelLoadsItsSceneAndSendsOneEventAndOneAdRequest) {
  Menus m;
  m.services();
  // Opens every tile, so the cases differ only in the scene they should load.
  m.store->setInt("TotalLevelsUnlocked", kLevels - 1);
  SelectionScene s(m);
  s.build();
  s.selection->selectLevel(GetParam().level);
  // The stored level, the panel, the text and the events are all checked before another frame
  // runs. They must be in place when selectLevel returns, because the load then removes this
  // screen.
  EXPECT_EQ(m.store->getInt("SelectedLevel", -1), GetParam().level);
  EXPECT_TRUE(s.panel->activeSelf());
  EXPECT_EQ(s.percent->text, "0%");
  // The level event has to come first and the ad request second, with nothing else sent. The event
  // name ends in the index as stored, counted from 0.
  ASSERT_EQ(m.analytics->events().size(), 2u);
  EXPECT_EQ(m.analytics->events()[0].name,
            "level_started_LevelSelection_" + std::to_string(GetParam().level));
  EXPECT_EQ(m.analytics->events()[1].name, "Mediation_Interstitial_Requested");
  EXPECT_EQ(m.ads->stats().interstitialLoads, 1);
  s.untilLoaded();
  EXPECT_EQ(m.activeScene(), GetParam().scene);
}

// The cases take the first and last tile and both sides of the change of scene, which falls
// between index 6 and index 7.
INSTANTIATE_TEST_SUITE_P(Rule, LevelScenes,
                         ::testing::Values(SceneCase{0, "Level 3"}, SceneCase{6, "Level 3"},
                                           SceneCase{7, "Level 2"}, SceneCase{9, "Level 2"}));

TEST(LevelSelection, AReadyInterstitialIsShownInsteadOfRequested) {
  Menus m;
  m.services();
  // This load is the one request the counter may show at the end. The frame after it lets the ad
  // become ready before the level is picked.
  m.glue->LoadIronInter();
  m.frames(1);
  ASSERT_TRUE(m.ads->isInterstitialReady());
  SelectionScene s(m);
  s.build();
  s.selection->selectLevel(0);
  EXPECT_TRUE(m.ads->fullScreenAdShowing());
  // The count is still 1, so the pick showed the waiting ad and did not ask for another.
  EXPECT_EQ(m.ads->stats().interstitialLoads, 1);
}

TEST(LevelSelection, TheBalanceTextWaitsForUpdateCoins) {
  Menus m;
  m.services();
  SelectionScene s(m);
  s.build();
  // The new balance is in the store, but the text keeps what was drawn until updateCoins is
  // called. Code that changes the coins while this screen is open has to make that call.
  m.coins->setTotalEarnedCoins(4321);
  m.frames(2);
  EXPECT_EQ(s.coinsText->text, "as drawn");
  s.selection->updateCoins();
  EXPECT_EQ(s.coinsText->text, "4321");
}

TEST(LevelSelection, BackLoadsTheMainMenuInTheBackground) {
  Menus m;
  m.services();
  SelectionScene s(m);
  s.build();
  s.selection->BackBtn();
  // The way back does not use the loading panel, unlike a level pick.
  EXPECT_FALSE(s.panel->activeSelf());
  // The load takes some frames, so the loop waits for the scene's name, for ten frames at most.
  // The check after it then fails if the menu never arrived.
  for (int i = 0; i < 10 && m.activeScene() != "MainMenu"; ++i) m.frames(1);
  EXPECT_EQ(m.activeScene(), "MainMenu");
}

}  // namespace
}  // namespace game::testing

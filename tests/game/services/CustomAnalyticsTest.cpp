// Analytics: event names and their log lines, blanks in names, the level events from the stored
// level, the dependency check's log lines, and the offline panel and back key.
#include "game/services/CustomAnalytics.h"

#include "ServicesFixture.h"
#include "engine/core/Engine.h"
#include "game/services/FirebaseInit.h"
#include "game/services/GoAwayAtEscapeKey.h"

namespace game::testing {
namespace {

// Returns the log texts captured from index from onwards. Callers note the log's size before an
// action, so that lines from building the fixture stay out of the comparison. If nothing was
// logged since, the result is empty.
std::vector<std::string> lines(const Services& s, std::size_t from) {
  std::vector<std::string> out;
  const auto all = s.e.log().captured();
  for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].text);
  return out;
}

TEST(LevelEvents, ForLevelZeroFromAFreshStore) {
  Services s;
  std::size_t from = s.e.log().captured().size();
  s.levelEvents->lvl_Selectbtn();
  // One call writes three lines, but only the middle one names an event sent to the client, as the
  // event list at the end of this test shows. With nothing stored, the level reads as 0.
  EXPECT_EQ(lines(s, from),
            (std::vector<std::string>{"level  LevelSelection", "Analytics: level_started_LevelSelection_0",
                                      "Analytics: logLevelStarted:LevelSelection:0"}));
  // Moves the mark forward so that the lines already checked are not compared again.
  from = s.e.log().captured().size();
  s.levelEvents->lvl_fail();
  s.levelEvents->lvl_win();
  EXPECT_EQ(lines(s, from), (std::vector<std::string>{"Analytics: level_failed_Fail_0",
                                                      "Analytics: level_completed_Success_0"}));
  // Unlike lines(), this list covers the whole test, so the started event from the first call
  // comes first.
  EXPECT_EQ(s.eventNames(), (std::vector<std::string>{"level_started_LevelSelection_0", "level_failed_Fail_0",
                                                      "level_completed_Success_0"}));
}

TEST(LevelEvents, NameTheLevelStoredAtTheMomentOfTheEvent) {
  Services s;
  // The stored level changes between the two events. A level remembered from start-up or from the
  // first event would give the wrong number in the second name.
  s.store->setInt("SelectedLevel", 3);
  s.levelEvents->lvl_win();
  s.store->setInt("SelectedLevel", 12);
  s.levelEvents->lvl_Selectbtn();
  EXPECT_EQ(s.eventNames(),
            (std::vector<std::string>{"level_completed_Success_3", "level_started_LevelSelection_12"}));
}

TEST(EventNames, BlanksBecomeUnderscoresExceptInTheStartedEvent) {
  Services s;
  // Blanks are replaced one for one and not merged or trimmed: two in a row give two underscores,
  // and the leading blank of " Side" adds one to the separator, giving "completed__Side".
  CustomAnalytics::logDesignEvent(s.e, "Mediation Interstitial  Requested");
  CustomAnalytics::logLevelFailed(s.e, "Boss fight", "2");
  CustomAnalytics::logLevelCompleted(s.e, " Side", "4");
  CustomAnalytics::logLevelStarted(s.e, "Level Select", "1");
  EXPECT_EQ(s.eventNames(),
            (std::vector<std::string>{"Mediation_Interstitial__Requested", "level_failed_Boss_fight_2",
                                      "level_completed__Side_4", "level_started_Level Select_1"}));
  EXPECT_TRUE(s.logged("Analytics: Mediation_Interstitial__Requested"));
}

TEST(EventNames, WithoutAnAnalyticsClientTheLinesStillGoToTheLog) {
  // A bare engine instead of the Services fixture, so no analytics client is registered. The name
  // must still be cleaned and logged.
  engine::Engine e;
  e.log().setConsole(false);
  e.log().startCapture();
  CustomAnalytics::logDesignEvent(e, "Something happened");
  EXPECT_TRUE(e.log().contains("Analytics: Something_happened"));
}

// One simulated answer of the dependency check, with the exact log lines it must cause, in order,
// and the level that each of them must have.
struct StatusCase {
  engine::DependencyStatus status;
  std::vector<std::string> lines;
  engine::LogLevel level;
};

class DependencyAnswers : public ::testing::TestWithParam<StatusCase> {};

TEST_P(DependencyAnswers, AreWrittenAsErrorLinesAtTheEndOfTheFrame) {
  Services s;
  // The status is set before the component is added, so the check it starts finds this answer.
  s.analytics->setSimulatedStatus(GetParam().status);
  const std::size_t from = s.e.log().captured().size();
  s.e.createObject("Init").addComponent<FirebaseInit>();
  EXPECT_EQ(s.e.log().captured().size(), from);  // no answer before the frame boundary
  s.frames(1);
  std::vector<std::string> got;
  const auto all = s.e.log().captured();
  // Every line logged since the mark is taken, not just those of the check, so an unrelated line
  // in this frame would fail the test too.
  for (std::size_t i = from; i < all.size(); ++i) {
    EXPECT_EQ(all[i].level, GetParam().level) << all[i].text;
    got.push_back(all[i].text);
  }
  EXPECT_EQ(got, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, DependencyAnswers,
    ::testing::Values(
        // Being ready is no fault: an info line, not an error.
        StatusCase{engine::DependencyStatus::Available,
                   {"Analytics: the analytics client is ready"},
                   engine::LogLevel::Info},
        StatusCase{engine::DependencyStatus::UnavailableMissing,
                   {"Analytics: the analytics client cannot be used",
                    "Analytics: could not resolve all analytics dependencies: UnavailableMissing"},
                   engine::LogLevel::Error}));

// The panel is hidden while online. Each change of network mode is followed by a single frame,
// which is all the checker gets to show or hide the panel.
TEST(OfflinePanel, FollowsTheNetworkWithinOneFrame) {
  Services s;
  EXPECT_FALSE(s.offlinePanel->activeSelf());
  s.net->setMode(engine::SimulatedNetwork::Mode::Offline);
  s.frames(1);
  EXPECT_TRUE(s.offlinePanel->activeSelf());
  s.net->setMode(engine::SimulatedNetwork::Mode::Slow);  // carrier data counts as online
  s.frames(1);
  EXPECT_FALSE(s.offlinePanel->activeSelf());
}

TEST(OfflinePanel, SurvivesSceneChangesWithItsChecker) {
  Services s;
  // An object in the persistent scene is not unloaded with the current one, so the checker that
  // drives the panel outlives a scene change.
  EXPECT_EQ(&s.checker->object().scene(), &s.e.persistentScene());
  EXPECT_EQ(InternetChecker::instance.get(), s.checker);
}

TEST(BackKey, AReleaseHidesThePanelAndTheCheckerShowsItAgainWhileOffline) {
  Services s;
  s.net->setMode(engine::SimulatedNetwork::Mode::Offline);
  // From here two parties switch the panel: the checker by the network mode, and this component by
  // the release of the back key.
  s.offlinePanel->addComponent<GoAwayAtEscapeKey>();
  s.frames(1);
  ASSERT_TRUE(s.offlinePanel->activeSelf());
  s.input->queueKey(engine::Key::Escape, true);
  s.frames(1);
  EXPECT_TRUE(s.offlinePanel->activeSelf());  // held down: still there
  // The release and the return online fall into the same frame, so the checker has no reason to
  // show the panel again.
  s.input->queueKey(engine::Key::Escape, false);
  s.net->setMode(engine::SimulatedNetwork::Mode::Online);
  s.frames(1);
  EXPECT_FALSE(s.offlinePanel->activeSelf());

  // Shown by hand, so the panel and its key component are active when the next press arrives.
  s.offlinePanel->setActive(true);
  s.net->setMode(engine::SimulatedNetwork::Mode::Offline);
  s.input->queueKey(engine::Key::Escape, true);
  s.frames(1);
  s.input->queueKey(engine::Key::Escape, false);
  // Within this frame the checker, being offline, wants the panel shown, and the release then
  // hides it. The later of the two decides what the frame ends with.
  s.frames(1);
  EXPECT_FALSE(s.offlinePanel->activeSelf());  // hidden by the release, after the checker ran
  s.frames(1);
  EXPECT_TRUE(s.offlinePanel->activeSelf());  // and back one frame later
}

}  // namespace
}  // namespace game::testing

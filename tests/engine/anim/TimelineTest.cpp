// Timeline playback: activation clips, transform keys, signals at their times, restarts, the end
// of playback, and asset files with errors that point at the bad track.
#include <gtest/gtest.h>

#include "engine/anim/TimelineAsset.h"
#include "engine/anim/TimelinePlayer.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// Used to turn frame counts into timeline times: 15 frames are 0.25 s and 30 are 0.5 s.
constexpr double kFrame = 1.0 / 60.0;

// A target for signals and events. Its operations are registered by name and leave different
// traces: bump adds one, add adds its argument and scale replaces the factor, so a test can tell
// which of them ran and how often.
class Counter : public Component {
 public:
  static constexpr const char* kTypeName = "Counter";
  static void describe(TypeBuilder<Counter>& t) {
    t.op("bump", &Counter::bump).op("add", &Counter::add).op("scale", &Counter::scale);
  }
  void bump() {
    ++count;
    at.push_back(engine().time().time());
  }
  void add(int n) { count += n; }
  void scale(float f) { factor = f; }
  int count = 0;
  float factor = 1.0f;
  std::vector<double> at;
};

class TimelineFixture : public ::testing::Test {
 protected:
  // Builds three root objects: one that holds the player, one to be switched or moved, and one
  // that receives calls. CutCam starts inactive, so finding it active proves that a track or
  // signal did it. Capture has to be on before playback for the warning test to find its line in
  // the log.
  TimelineFixture() {
    e.log().setConsole(false);
    e.log().startCapture();
    director = &e.createObject("Director");
    player = &director->addComponent<TimelinePlayer>();
    cam = &e.createObject("CutCam");
    cam->setActive(false);
    dummy = &e.createObject("Dummy");
    counter = &dummy->addComponent<Counter>();
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }

  Engine e;
  SceneObject* director = nullptr;
  TimelinePlayer* player = nullptr;
  SceneObject* cam = nullptr;
  SceneObject* dummy = nullptr;
  Counter* counter = nullptr;
};

TEST_F(TimelineFixture, ActivationTrackSwitchesTheObjectWithinItsClips) {
  auto asset = std::make_shared<TimelineAsset>("intro", 1.0);
  asset->addActivation({"CutCam", {{0.0, 0.5}}});
  player->play(asset);
  EXPECT_TRUE(cam->activeSelf()) << "a clip starting at 0 applies as playback starts";
  frames(29);  // 0.483 s
  EXPECT_TRUE(cam->activeSelf());
  frames(1);  // 0.5 s: the clip's end is outside it
  EXPECT_FALSE(cam->activeSelf());
  // 70 frames in total are 1.167 s, past the 1.0 s duration; the player's time rests at exactly
  // 1.0 instead of running on.
  frames(40);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->time(), 1.0);
}

TEST_F(TimelineFixture, TransformKeysInterpolateAndHoldOutsideTheirRange) {
  auto asset = std::make_shared<TimelineAsset>("pan", 2.0);
  TimelineTransformTrack track;
  track.target = "CutCam";
  // Rotation takes part because of this flag. The matching flag for scale is left alone, so the
  // {1, 1, 1} in the keys is not applied.
  track.animatesRotation = true;
  // The keys lie one second apart. At 1.0 s the fraction is (1.0 - 0.5) / (1.5 - 0.5) = 0.5, which
  // gives x = 5, z = -2 and a yaw of 45 degrees.
  track.keys = {{0.5, {0, 0, 0}, quatFromEuler({0, 0, 0}), {1, 1, 1}},
                {1.5, {10, 0, -4}, quatFromEuler({0, 90, 0}), {1, 1, 1}}};
  asset->addTransform(track);
  // Differs from the scale in the keys, so a track that wrote scale by mistake would be caught at
  // the end.
  cam->transform().setLocalScale({2, 2, 2});
  player->play(asset);
  // Playback stands at 0, before the first key at 0.5, so the first key's position holds.
  EXPECT_TRUE(nearlyEqual(cam->transform().localPosition(), {0, 0, 0}));
  frames(60);  // 1.0 s: halfway between the keys
  EXPECT_NEAR(cam->transform().localPosition().x, 5.0f, 1e-3f);
  EXPECT_NEAR(cam->transform().localPosition().z, -2.0f, 1e-3f);
  EXPECT_NEAR(cam->transform().localEulerAngles().y, 45.0f, 1e-2f);
  // 120 frames are 2.0 s, while the last key is at 1.5 s; its position is held from there on.
  frames(60);  // past the last key
  EXPECT_TRUE(nearlyEqual(cam->transform().localPosition(), {10, 0, -4}));
  EXPECT_EQ(cam->transform().localScale(), Vec3(2, 2, 2)) << "scale is not a channel of this track";
}

TEST_F(TimelineFixture, SignalsRunOnceWhenPlaybackReachesTheirTime) {
  auto asset = std::make_shared<TimelineAsset>("kick", 1.0);
  asset->addSignal({0.25, {{"Dummy", "Counter", "bump", {}}}});
  // Added after the signal at 0.25 though its time is earlier, so running order has to follow the
  // times and not the order of adding. Both arguments are integers: add takes an int, scale a
  // float.
  asset->addSignal({0.0, {{"Dummy", "Counter", "add", 10}, {"Dummy", "Counter", "scale", 2}}});
  // Its time equals the duration, so it runs only if the final step covers the end of the timeline
  // too.
  asset->addSignal({1.0, {{"CutCam", "SceneObject", "setActive", true}}});
  player->play(asset);
  EXPECT_EQ(counter->count, 10) << "a signal at 0 runs as playback starts";
  EXPECT_EQ(counter->factor, 2.0f) << "a whole number reaches a float operation";
  frames(14);  // 0.233 s
  EXPECT_EQ(counter->count, 10);
  frames(1);  // 0.25 s
  EXPECT_EQ(counter->count, 11);
  // 115 frames are 1.917 s, well past the end: the bump must not repeat, and the signal at 1.0
  // must have run.
  frames(100);
  EXPECT_EQ(counter->count, 11);
  EXPECT_TRUE(cam->activeSelf()) << "a signal at the very end still runs";
}

TEST_F(TimelineFixture, PlayingAgainStartsFromTheBeginning) {
  auto asset = std::make_shared<TimelineAsset>("kick", 1.0);
  asset->addSignal({0.5, {{"Dummy", "Counter", "bump", {}}}});
  player->play(asset);
  frames(40);
  EXPECT_EQ(counter->count, 1);
  // Without an argument the player replays the asset it was given before. It is still playing
  // here, as 40 frames are 0.667 s of 1.0 s, so this is a restart in mid-run.
  player->play();
  EXPECT_EQ(player->time(), 0.0);
  // 29 frames reach 0.483 s and the next one 0.5 s. The signal can run a second time because the
  // restart made it due again.
  frames(29);
  EXPECT_EQ(counter->count, 1);
  frames(1);
  EXPECT_EQ(counter->count, 2);
}

TEST_F(TimelineFixture, EndOfPlaybackRunsOnStoppedOnce) {
  // Adding by name can be refused, and without this entry the counts below would say nothing about
  // onStopped, so a refusal ends the test here.
  ASSERT_TRUE(player->onStopped.add(*dummy, "Counter", "bump"));
  auto asset = std::make_shared<TimelineAsset>("short", 0.1);
  player->play(asset);
  // 0.167 s, beyond the 0.1 s duration, so the player ends by itself before stop() is called.
  frames(10);
  EXPECT_EQ(counter->count, 1);
  EXPECT_FALSE(player->isPlaying());
  player->stop();
  EXPECT_EQ(counter->count, 1) << "stopping a finished player does nothing";
}

TEST_F(TimelineFixture, MissingTargetSkipsItsTrackWithAWarning) {
  auto asset = std::make_shared<TimelineAsset>("intro", 1.0);
  // The missing target comes first, so the second track shows that the failure did not end the
  // setup of the others.
  asset->addActivation({"NoSuchCamera", {{0.0, 1.0}}});
  asset->addActivation({"CutCam", {{0.0, 1.0}}});
  player->play(asset);
  EXPECT_TRUE(e.log().contains("timeline 'intro' on 'Director': no object 'NoSuchCamera'"));
  EXPECT_TRUE(cam->activeSelf());
}

TEST_F(TimelineFixture, BindingsNameObjectsBeforePathsAreTried) {
  auto& other = e.createObject("Holder");
  auto& boundCam = e.createObject("CutCam", &other);  // same name, not a root
  boundCam.setActive(false);
  // Filled before play(), and the fixture's root CutCam would also match by path; the binding has
  // to win for the child to be the one switched on.
  player->bindings.push_back(&boundCam);
  auto asset = std::make_shared<TimelineAsset>("intro", 1.0);
  asset->addActivation({"CutCam", {{0.0, 1.0}}});
  player->play(asset);
  EXPECT_TRUE(boundCam.activeSelf());
  EXPECT_FALSE(cam->activeSelf());
}

TEST_F(TimelineFixture, SignalThatRestartsItsPlayerRestartsOnTheNextFrame) {
  auto asset = std::make_shared<TimelineAsset>("loop", 1.0);
  // The second call targets the player that is running this very signal. Restarting at once would
  // change playback while its signals are being run, so the request is carried out one frame
  // later.
  asset->addSignal({0.1, {{"Dummy", "Counter", "bump", {}}, {"Director", "TimelinePlayer", "play", {}}}});
  player->play(asset);
  frames(6);  // 0.1 s: the signal ran and asked for a restart
  EXPECT_EQ(counter->count, 1);
  frames(1);  // the restart
  EXPECT_EQ(player->time(), 0.0);
  // The restart frame left the time at 0. Five more frames reach 0.083 s, short of 0.1 s, and the
  // sixth runs the signal again.
  frames(5);
  EXPECT_EQ(counter->count, 1);
  frames(1);
  EXPECT_EQ(counter->count, 2);
}

// Keys and signals are written latest first in the JSON, so the checks on index 0 prove the
// sorting. Scale is not animated because no key gives one.
TEST(TimelineAssetJson, ReadsEveryTrackKind) {
  const auto json = nlohmann::json::parse(R"({
    "duration": 3,
    "tracks": [
      {"type": "activation", "target": "Cam", "clips": [[0, 1], [2, 3]]},
      {"type": "transform", "target": "Cam", "keys": [
        {"time": 1, "position": [0, 1, 0], "rotation": [0, 90, 0]},
        {"time": 0, "position": [0, 0, 0], "rotation": [0, 0, 0]}]},
      {"type": "signal", "time": 2.5, "calls": [{"target": "Dummy", "component": "DummyPlayer", "op": "KickAction"}]},
      {"type": "signal", "time": 0.5, "calls": [{"target": "Hud", "component": "SceneObject", "op": "setActive", "arg": false}]}
    ]})");
  auto asset = TimelineAsset::fromJson("caught", json);
  EXPECT_EQ(asset->name(), "caught");
  EXPECT_EQ(asset->duration, 3.0);
  ASSERT_EQ(asset->activations.size(), 1u);
  EXPECT_EQ(asset->activations[0].clips.size(), 2u);
  ASSERT_EQ(asset->transforms.size(), 1u);
  EXPECT_TRUE(asset->transforms[0].animatesRotation);
  EXPECT_FALSE(asset->transforms[0].animatesScale);
  EXPECT_EQ(asset->transforms[0].keys[0].time, 0.0) << "keys are sorted by time";
  ASSERT_EQ(asset->signals.size(), 2u);
  EXPECT_EQ(asset->signals[0].time, 0.5) << "signals are sorted by time";
  // After sorting, signal 0 is the setActive call. std::get throws if the argument was stored as
  // another type, so this checks the type as well as the value.
  EXPECT_EQ(std::get<bool>(asset->signals[0].calls[0].arg), false);
}

// A document that is valid JSON but a faulty timeline, with a part of the error text it must
// produce.
struct BadTimeline {
  const char* json;
  const char* message;
};

class TimelineAssetErrors : public ::testing::TestWithParam<BadTimeline> {};

// Reaching FAIL means the document was accepted. An exception other than TimelineError is not
// caught here and fails the test as well.
TEST_P(TimelineAssetErrors, NameTheTimelineTheTrackAndTheFault) {
  try {
    TimelineAsset::fromJson("intro", nlohmann::json::parse(GetParam().json));
    FAIL() << "accepted " << GetParam().json;
  } catch (const TimelineError& e) {
    // A substring is enough, so a row may leave out the timeline's name and give just the part
    // that matters to it.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// Indices in the messages count from zero: "key 1" is the second key, the one that gives a
// rotation where the first gave a position.
INSTANTIATE_TEST_SUITE_P(
    Faults, TimelineAssetErrors,
    ::testing::Values(
        BadTimeline{R"({"tracks": []})", "timeline 'intro': missing \"duration\""},
        BadTimeline{R"({"duration": -1})", "\"duration\" must not be negative"},
        BadTimeline{R"({"duration": 1, "tracks": [{"type": "audio", "target": "A"}]})",
                    "timeline 'intro', track 0: unknown track type \"audio\""},
        BadTimeline{
            R"({"duration": 1, "tracks": [{"type": "activation", "target": "A", "clips": [[2, 1]]}]})",
            "track 0: clip [2,1] ends before it starts"},
        BadTimeline{R"({"duration": 1, "tracks": [{"type": "transform", "target": "A", "keys": [
                      {"time": 0, "position": [0, 0, 0]}, {"time": 1, "rotation": [0, 0, 0]}]}]})",
                    "track 0, key 1: every key of a track must give the same"},
        BadTimeline{
            R"({"duration": 1, "tracks": [{"type": "signal", "time": 0, "calls": [{"target": "A", "op": "f"}]}]})",
            "track 0, call 0: missing \"component\""},
        BadTimeline{R"({"duration": 1, "tracks": [{"type": "activation", "target": "A", "clip": []}]})",
                    "track 0: unknown key \"clip\""}));

}  // namespace
}  // namespace engine

// Sources, listener and the audio system on the silent backend: what plays, from where, for how
// long, and what the backend is handed.
#include <memory>

#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {

// Clip lengths are chosen against this step: a 0.1 s clip lasts six frames.
constexpr double kFrame = 1.0 / 60.0;

class AudioFixture : public ::testing::Test {
 protected:
  // The audio system is added as a service before any source exists, so sources find it when they
  // become active.
  AudioFixture() {
    e.log().setConsole(false);
    audio = &e.emplaceService<AudioSystem>();
  }

  // Makes a new object with one source on each call. Becoming active at the end is what triggers
  // playOnAwake, so with that flag and a clip the source is already playing on return. A null clip
  // is allowed and gives a source that cannot play.
  AudioSource& source(std::shared_ptr<AudioClip> clip, bool loop, bool playOnAwake = false) {
    // Fields are set before the object first becomes active, as a scene file would.
    auto& object = e.createObject("Speaker");
    object.setActive(false);
    auto& s = object.addComponent<AudioSource>();
    s.clip = std::move(clip);
    s.loop = loop;
    s.playOnAwake = playOnAwake;
    object.setActive(true);
    return s;
  }

  // The cast is unchecked: it holds as long as the system runs on the silent backend, and another
  // backend here would be undefined behaviour.
  const SilentAudioBackend& silent() { return static_cast<const SilentAudioBackend&>(audio->backend()); }

  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }

  Engine e;
  AudioSystem* audio = nullptr;
};

TEST_F(AudioFixture, OneShotPlaysForItsDurationThenStops) {
  auto& s = source(std::make_shared<AudioClip>("click", 0.1), false);
  s.play();
  e.step(kFrame);
  // The frame in which a clip starts ends at its beginning.
  EXPECT_TRUE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0);
  frames(5);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 5 * kFrame, 1e-6);
  frames(1);  // 6/60 = 0.1 s: the clip is over
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0);
}

TEST_F(AudioFixture, LoopingClipWrapsAround) {
  auto& s = source(std::make_shared<AudioClip>("music", 0.5), true);
  s.play();
  // The first frame starts the clip at 0 and the other 40 move it on: 0.667 - 0.5 = 0.167 s.
  frames(1 + 40);  // 40 frames of playback: 0.666 s into a 0.5 s loop
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 40 * kFrame - 0.5, 1e-6);
}

TEST_F(AudioFixture, PlayRestartsAClipThatIsPlaying) {
  auto& s = source(std::make_shared<AudioClip>("click", 1.0), false);
  s.play();
  frames(10);
  // Ten frames give nine of playback, 0.15 s. Without this progress the later check for 0 would
  // prove nothing.
  ASSERT_GT(s.time(), 0.1);
  s.play();
  e.step(kFrame);
  EXPECT_EQ(s.time(), 0.0);
  EXPECT_EQ(s.playCount(), 2u);
}

TEST_F(AudioFixture, PlaybackFollowsRealTimeWhateverTheTimeScale) {
  auto& s = source(std::make_shared<AudioClip>("music", 10.0), true);
  s.play();
  e.step(kFrame);
  // At this scale 30 frames are 0.005 s of game time, yet the clip must advance by the full 0.5 s.
  e.time().setTimeScale(0.01f);
  frames(30);
  EXPECT_NEAR(s.time(), 30 * kFrame, 1e-6);
}

TEST_F(AudioFixture, PlayOnAwakeStartsAtCreationAndWithoutClipNothingPlays) {
  auto& withClip = source(std::make_shared<AudioClip>("music", 2.0), true, true);
  EXPECT_TRUE(withClip.isPlaying());
  // Covers both ways to start without a clip: by activation here and by play() below.
  auto& withoutClip = source(nullptr, false, true);
  EXPECT_FALSE(withoutClip.isPlaying());
  withoutClip.play();
  EXPECT_FALSE(withoutClip.isPlaying());
}

TEST_F(AudioFixture, DeactivatedSourceFallsSilentAndLeavesTheSystem) {
  auto& s = source(std::make_shared<AudioClip>("music", 2.0), true);
  s.play();
  e.step(kFrame);
  EXPECT_EQ(audio->sourceCount(), 1u);
  // Going inactive ends playback and also takes the source off the system's list; coming back puts
  // it on the list again.
  s.object().setActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(audio->sourceCount(), 0u);
  s.object().setActive(true);
  EXPECT_EQ(audio->sourceCount(), 1u);
}

TEST_F(AudioFixture, BackendReceivesPlayingVoicesAndTheListenerVolume) {
  auto clip = std::make_shared<AudioClip>("music", 2.0);
  auto& a = source(clip, true);
  auto& listener = a.object().addComponent<AudioListener>();
  a.setVolume(0.65f);
  a.play();
  listener.setVolume(0.5f);
  e.step(kFrame);
  // Must hold before voices()[0] is read, as indexing an empty list is undefined.
  ASSERT_EQ(silent().voices().size(), 1u);
  // Refers into the backend's own list, so it is read before the next step; later checks fetch the
  // list anew.
  const AudioVoice& v = silent().voices()[0];
  EXPECT_EQ(v.clip, clip.get());
  EXPECT_FLOAT_EQ(v.volume, 0.65f);
  EXPECT_TRUE(v.loop);
  EXPECT_TRUE(v.restarted);
  // The two volumes arrive separately: the voice keeps 0.65 and is not already multiplied by 0.5.
  EXPECT_EQ(silent().listenerVolume(), 0.5f);
  EXPECT_EQ(listener.volume(), 0.5f);
  e.step(kFrame);
  // The flag marks the first frame after play(); if it stayed set, a backend would start the clip
  // over each frame.
  EXPECT_FALSE(silent().voices()[0].restarted);
  a.stop();
  e.step(kFrame);
  EXPECT_TRUE(silent().voices().empty());
}

TEST_F(AudioFixture, VolumesAreClamped) {
  auto& s = source(std::make_shared<AudioClip>("c", 1.0), false);
  s.setVolume(1.5f);
  EXPECT_EQ(s.volume(), 1.0f);
  s.setVolume(-1.0f);
  EXPECT_EQ(s.volume(), 0.0f);
  audio->setListenerVolume(3.0f);
  EXPECT_EQ(audio->listenerVolume(), 1.0f);
}

// With no audio system the source still tracks that it is playing, but the listener has nowhere to
// keep a volume, so the 0.2 is dropped and 1.0 is read.
TEST(AudioWithoutSystem, SourcesKeepTheirStateButListenerReadsFullVolume) {
  Engine e;
  e.log().setConsole(false);
  auto& object = e.createObject("Speaker");
  auto& s = object.addComponent<AudioSource>();
  auto& listener = object.addComponent<AudioListener>();
  s.clip = std::make_shared<AudioClip>("c", 1.0);
  s.play();
  e.step(kFrame);
  EXPECT_TRUE(s.isPlaying());
  listener.setVolume(0.2f);
  EXPECT_EQ(listener.volume(), 1.0f);
}

// Dumps read a source's playback and the listener through the type's own state hook.
TEST_F(AudioFixture, ADumpShowsEachSourcesPlaybackAndTheListenerVolume) {
  auto& s = source(std::make_shared<AudioClip>("music", 2.0), false);
  auto& listener = e.createObject("Ears").addComponent<AudioListener>();
  const auto state = [](const Component& c) {
    EXPECT_TRUE(c.type().dumpState) << c.type().name << " has no state for dumps";
    return c.type().dumpState(c, {});
  };
  // Compares the whole object, so an added or missing key fails too.
  EXPECT_EQ(state(s), Json::parse(R"({"playing": false, "time": 0.0, "playCount": 0})"));
  s.play();
  frames(31);
  s.play();
  // The second play() starts over, and the first of these seven frames stands at 0, which leaves
  // six frames of playback.
  frames(7);
  EXPECT_EQ(state(s)["playing"], true);
  EXPECT_EQ(state(s)["playCount"], 2);
  EXPECT_NEAR(state(s)["time"].get<double>(), 6 * kFrame, 1e-6);
  listener.setVolume(0.25f);
  EXPECT_EQ(state(listener), Json::parse(R"({"volume": 0.25})"));
}

}  // namespace
}  // namespace engine

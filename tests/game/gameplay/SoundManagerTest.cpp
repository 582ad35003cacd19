// The sound manager: one instance that survives loads, its three sources set up at creation,
// music, clicks and jingles that never cut each other off, and the stored volumes.
#include "game/gameplay/SoundManager.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"

namespace game::testing {
namespace {

// Plays sounds through the manager in a fixture scene built with sound, then reads clip, position,
// volume and play count from the music, click and jingle sources. The static reference to the
// manager is shared by all scenes, so a second instance is tried out in a newly activated scene.
// Where a setting must be shown to come from the manager, the test first gives it a different
// value.
TEST(SoundManager, FirstInstanceStaysAndSurvivesLoadsADuplicateRemovesItself) {
  GameplayScene s({.sound = true});
  s.start();
  EXPECT_EQ(SoundManager::_SoundManager.get(), s.sound);
  EXPECT_EQ(&s.sound->object().scene(), &s.e.persistentScene());

  engine::Scene& next = s.e.createScene("Next");
  auto& dupObject = s.e.createObject(next, "SoundManager");
  dupObject.addComponent<SoundManager>();
  // The reference turns false once its object is destroyed, so it can still be asked after the
  // frame, when a plain pointer would dangle.
  const engine::Ref<engine::SceneObject> duplicate(&dupObject);
  s.e.activateScene(next);
  s.frames(1);
  EXPECT_FALSE(duplicate) << "the duplicate's object is gone";
  EXPECT_EQ(SoundManager::_SoundManager.get(), s.sound);
  EXPECT_TRUE(s.sound->alive());
}

TEST(SoundManager, CreationSetsUpTheThreeSources) {
  GameplayScene s({.sound = true});
  s.build();
  for (auto* src : {s.musicSource, s.sfxSource, s.jingleSource}) {
    src->playOnAwake = true;
    // Each flag starts as the opposite of what is expected: the music doesn't loop, the other two
    // do, and all play on awake. Only activation can put them right.
    src->loop = src != s.musicSource;
  }
  s.activate();
  EXPECT_TRUE(s.musicSource->loop);
  EXPECT_FALSE(s.sfxSource->loop);
  EXPECT_FALSE(s.jingleSource->loop);
  for (auto* src : {s.musicSource, s.sfxSource, s.jingleSource}) {
    EXPECT_FALSE(src->playOnAwake) << src->object().name();
    EXPECT_FALSE(src->isPlaying()) << src->object().name();
  }
}

TEST(SoundManager, GameplayStartPlaysTheGameplayMusicAtSixtyFivePercent) {
  GameplayScene s({.sound = true});
  s.start();
  EXPECT_EQ(s.musicSource->clip, s.sound->gamePlaySound);
  EXPECT_TRUE(s.musicSource->isPlaying());
  EXPECT_FLOAT_EQ(s.musicSource->volume(), 0.65f);
}

TEST(SoundManager, MusicRestartsFromItsBeginningEvenWhenAlreadyPlaying) {
  GameplayScene s({.sound = true});
  s.start();
  s.frames(120);
  // 120 frames are 2 s. The music must be well past its start, or the 0 below would not prove a
  // restart.
  ASSERT_GT(s.musicSource->time(), 1.9);
  s.sound->playGameplaySounds(0.65f);
  s.frames(1);
  EXPECT_EQ(s.musicSource->time(), 0.0);
  s.sound->playMainMenuSounds(1.0f);
  EXPECT_EQ(s.musicSource->clip, s.sound->mainMenuSound);
  EXPECT_EQ(s.musicSource->volume(), 1.0f);
  // A volume no earlier call has set, so keeping it can't be confused with going back to 1.0 or
  // 0.65.
  s.musicSource->setVolume(0.3f);
  s.sound->playMainMenuSounds();
  EXPECT_FLOAT_EQ(s.musicSource->volume(), 0.3f) << "the volume-less form keeps the volume";
}

TEST(SoundManager, SecondClickRestartsTheClickAndLeavesMusicAndJinglesAlone) {
  GameplayScene s({.sound = true});
  s.start();
  s.sound->playLevelCompleteSound();
  s.sound->playButtonClickSound();
  s.frames(6);
  // Read before the second click. Both positions must have grown afterwards, which shows that
  // neither source was stopped or restarted.
  const double music = s.musicSource->time();
  const double jingle = s.jingleSource->time();
  ASSERT_GT(s.sfxSource->time(), 0.0);
  s.sound->playButtonClickSound();
  s.frames(1);
  EXPECT_EQ(s.sfxSource->time(), 0.0);
  EXPECT_EQ(s.sfxSource->playCount(), 2u);
  EXPECT_TRUE(s.jingleSource->isPlaying());
  EXPECT_EQ(s.jingleSource->clip, s.sound->levelComplete);
  EXPECT_GT(s.jingleSource->time(), jingle);
  EXPECT_GT(s.musicSource->time(), music);
  // The two jingles do share a source: the lost one replaces the won one there, and the music
  // plays on.
  s.sound->playLevelFailedSound();
  EXPECT_EQ(s.jingleSource->clip, s.sound->levelFailed);
  EXPECT_TRUE(s.musicSource->isPlaying());
}

// The value is what both volumes must end up as. It is written to the store only when stored is
// true; otherwise it is the default expected for a missing key.
struct VolumeCase {
  const char* name;
  bool stored;
  float value;
};

class StoredVolumes : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(StoredVolumes, ApplyToTheEffectsSourceAndTheListener) {
  GameplayScene s({.sound = true});
  if (GetParam().stored) {
    s.store->setFloat("SFXVol", GetParam().value);
    s.store->setFloat("Vol", GetParam().value);
  }
  s.start();
  // 0.1 matches neither case's value, so the two calls below must really have set the volumes.
  s.sfxSource->setVolume(0.1f);
  s.audio->setListenerVolume(0.1f);
  s.sound->sfxVolume();
  s.sound->changeVolume();
  EXPECT_FLOAT_EQ(s.sfxSource->volume(), GetParam().value);
  EXPECT_FLOAT_EQ(s.audio->listenerVolume(), GetParam().value);
}

// The generator names each test after its case. GoogleTest wants these names unique and without
// spaces, hence the underscore.
INSTANTIATE_TEST_SUITE_P(Keys, StoredVolumes,
                         ::testing::Values(VolumeCase{"never_stored", false, 1.0f},
                                           VolumeCase{"stored", true, 0.25f}),
                         [](const auto& param) { return std::string(param.param.name); });

// The default scene has no sound manager. The reference is static, so this also needs the managers
// of earlier tests in the same process to be gone.
TEST(SoundManager, ClickFromTheControllerWithoutASoundManagerIsSkipped) {
  GameplayScene s;
  s.start();
  s.controller->playButtonSound();
  EXPECT_FALSE(SoundManager::_SoundManager);
}

}  // namespace
}  // namespace game::testing

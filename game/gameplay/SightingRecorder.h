// Keeps the last seconds of a level in a ring, for the failed dialog's "How you were seen": where
// the player and every guard stood, each guard's cone, and the moment a guard saw the player.
// Sized once when the level starts; a frame only writes into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"

namespace game {

class Enemy;
class LevelModel_Handler;

class SightingRecorder : public engine::Component {
 public:
  static constexpr const char* kTypeName = "SightingRecorder";
  static void describe(engine::TypeBuilder<SightingRecorder>& t);

  static engine::Ref<SightingRecorder> instance;

  // Seconds of game time the ring holds at the least, and the game time between two samples.
  float keepSeconds = 4.0f;
  float sampleInterval = 1.0f / 60.0f;

  // One guard in one sample: where it stood (its eye: the sight test's origin), where it looked
  // (yaw in degrees, +Z is 0) and its cone as the sight test saw it.
  struct GuardPose {
    engine::Vec3 position{0.0f};
    float yaw = 0.0f;
    float viewRadius = 0.0f;
    float viewAngle = 0.0f;  // full opening, degrees
    bool coneShown = false;
  };
  struct Sample {
    std::uint64_t frame = 0;
    double time = 0.0;  // scaled game time
    engine::Vec3 player{0.0f};
    float playerYaw = 0.0f;
  };
  // The guard that saw the player: its index among the level's guards, where its eye and the
  // player were, and when.
  struct Sighting {
    bool happened = false;
    std::size_t guard = 0;
    engine::Vec3 eye{0.0f};
    engine::Vec3 player{0.0f};
    std::uint64_t frame = 0;
    double time = 0.0;
  };

  // How many samples the ring holds for this sample interval and time to keep.
  static std::size_t capacityFor(float keepSeconds, float sampleInterval);
  // Bytes the ring takes for that many samples of that many guards.
  static std::size_t bytesFor(std::size_t samples, std::size_t guards);

  void start() override;
  // After all movement: what the frame ends with is what a player saw.
  void afterUpdate() override;

  // The level being recorded; null before its first frame.
  const LevelModel_Handler* level() const { return level_.get(); }
  std::size_t guardCount() const { return guards_.size(); }
  // The guard's object (absent once destroyed).
  engine::SceneObject* guard(std::size_t g) const;
  // Samples, oldest first; the newest is the sighting's own when there was one.
  std::size_t sampleCount() const { return count_; }
  std::size_t capacity() const { return samples_.size(); }
  const Sample& sample(std::size_t i) const { return samples_[slot(i)]; }
  const GuardPose& guardPose(std::size_t i, std::size_t g) const {
    return poses_[slot(i) * guards_.size() + g];
  }
  const Sighting& sighting() const { return sighting_; }
  // Bytes held by the ring's buffers.
  std::size_t bytesReserved() const;

 private:
  void beginLevel(LevelModel_Handler& level);
  void readGuards(std::vector<GuardPose>& into) const;
  void push(double time, const engine::Vec3& player, float playerYaw, const std::vector<GuardPose>& guards);
  std::size_t slot(std::size_t i) const { return (head_ + i) % samples_.size(); }

  engine::Ref<LevelModel_Handler> level_;
  engine::Ref<engine::SceneObject> player_;
  std::vector<engine::Ref<Enemy>> guards_;
  std::vector<Sample> samples_;
  std::vector<GuardPose> poses_;  // samples_.size() rows of guards_.size()
  // Each guard as the last frame ended: what a sight test in this frame's routines looked from.
  std::vector<GuardPose> last_;
  std::vector<GuardPose> now_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  double lastSampleTime_ = 0.0;
  bool haveLast_ = false;
  Sighting sighting_;
  // The sighting again, as state dumps show it.
  bool seen_ = false;
  engine::Ref<engine::SceneObject> seenBy_;
  engine::Vec3 seenFrom_{0.0f};
  engine::Vec3 seenPlayerAt_{0.0f};
  std::int64_t seenFrame_ = -1;
};

}  // namespace game

// Plays a timeline asset on the scene: binds its track names to objects when playback starts,
// then moves its time on with scaled frame time and applies every track each frame.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/anim/TimelineAsset.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class SceneObject;

class TimelinePlayer : public Component {
 public:
  static constexpr const char* kTypeName = "TimelinePlayer";
  static void describe(TypeBuilder<TimelinePlayer>& t);

  std::shared_ptr<TimelineAsset> playableAsset;
  // Plays `playableAsset` when the player is created.
  bool playOnAwake = false;
  // Objects the tracks may name. A track's target is looked up here by object name first, then
  // as a path below the player's object, then as a path from a scene root.
  std::vector<Ref<SceneObject>> bindings;
  // Runs when playback reaches the end or is stopped.
  EventList onStopped;

  // Plays `playableAsset` from its beginning, also when it is playing already.
  void play();
  // Makes `asset` the playable asset and plays it from its beginning.
  void play(std::shared_ptr<TimelineAsset> asset);
  void stop();
  bool isPlaying() const { return playing_; }
  // Seconds since the start of playback (held at the end once it has ended).
  double time() const { return time_; }

  void awake() override;
  void update() override;

 private:
  struct Activation {
    Ref<SceneObject> object;
    const TimelineActivationTrack* track;
  };
  struct Transform {
    Ref<SceneObject> object;
    const TimelineTransformTrack* track;
  };
  struct Signal {
    double time;
    EventList calls;
  };

  void bind();
  SceneObject* resolve(const std::string& target) const;
  void evaluate(double t);
  void finish();

  std::shared_ptr<TimelineAsset> current_;
  std::vector<Activation> activations_;
  std::vector<Transform> transforms_;
  std::vector<Signal> signals_;
  std::size_t nextSignal_ = 0;
  double time_ = 0.0;
  bool playing_ = false;
  // A signal that restarts its own player must not rebind the calls it is running: the restart
  // waits for the next frame.
  bool evaluating_ = false;
  bool restartPending_ = false;
};

}  // namespace engine

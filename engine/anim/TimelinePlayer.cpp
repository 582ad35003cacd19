// Timeline playback. Binding happens once per play, so a frame only walks prepared arrays.
#include "engine/anim/TimelinePlayer.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Both overloads of play are registered under one name; the casts are needed because
// &TimelinePlayer::play alone does not say which one is meant.
void TimelinePlayer::describe(TypeBuilder<TimelinePlayer>& t) {
  t.field("playableAsset", &TimelinePlayer::playableAsset)
      .field("playOnAwake", &TimelinePlayer::playOnAwake)
      .field("bindings", &TimelinePlayer::bindings)
      .field("onStopped", &TimelinePlayer::onStopped)
      .op("play", static_cast<void (TimelinePlayer::*)()>(&TimelinePlayer::play))
      .op("play",
          static_cast<void (TimelinePlayer::*)(std::shared_ptr<TimelineAsset>)>(&TimelinePlayer::play))
      .op("stop", &TimelinePlayer::stop);
}

void TimelinePlayer::awake() {
  if (playOnAwake) play();
}

// The asset is replaced even when the new one is null; play() then only warns, and a run already
// under way goes on with current_.
void TimelinePlayer::play(std::shared_ptr<TimelineAsset> asset) {
  playableAsset = std::move(asset);
  play();
}

void TimelinePlayer::play() {
  if (!playableAsset) {
    engine().log().warning("timeline player on '" + object().path() + "': nothing to play");
    return;
  }
  // A signal's call asked for this play. Binding now would clear signals_ while evaluate() is
  // still invoking one of its entries, so the restart waits for the next update().
  if (evaluating_) {
    restartPending_ = true;
    return;
  }
  // The run keeps to current_, because the bound tracks point into that asset; changing
  // playableAsset meanwhile takes effect at the next play().
  current_ = playableAsset;
  bind();
  time_ = 0.0;
  nextSignal_ = 0;
  playing_ = true;
  // Applies the opening state at once, so poses, activations and signals at time 0 do not wait for
  // the first update().
  evaluate(0.0);
}

void TimelinePlayer::stop() {
  if (!playing_) return;
  finish();
}

void TimelinePlayer::update() {
  // Tested before playing_, so a restart still happens if the run was stopped in the meantime. The
  // frame's time is not added: the new run stays at 0 until the next update.
  if (restartPending_) {
    restartPending_ = false;
    play();
    return;
  }
  if (!playing_) return;
  const Ref<TimelinePlayer> self(this);
  const double end = current_->duration;
  // Clamped so that the last evaluation falls exactly on the end: with duration 1.0, a step of
  // 0.05 from 0.98 gives 1.0. Signals at the end still run, while a clip ending there is already
  // off.
  time_ = std::min(time_ + static_cast<double>(engine().time().deltaTime()), end);
  evaluate(time_);
  // A signal may have stopped this player or asked for a restart.
  if (!self || !playing_ || restartPending_) return;
  if (time_ >= end) finish();
}

// playing_ is cleared first, so a listener that calls stop() does not come back here, and one that
// calls play() does not have its new run marked as stopped.
void TimelinePlayer::finish() {
  playing_ = false;
  onStopped.invoke();
}

// Explicit bindings win by name, then a path of children below this object, then the engine's own
// lookup. For "Rig/Arm" the walk looks for "Rig" here and for "Arm" under it; a step that finds
// nothing ends the walk.
SceneObject* TimelinePlayer::resolve(const std::string& target) const {
  for (const auto& b : bindings)
    if (SceneObject* o = b.get(); o && o->name() == target) return o;
  SceneObject* below = &object();
  std::size_t start = 0;
  while (below && start <= target.size()) {
    const std::size_t slash = target.find('/', start);
    below = below->findChild(
        std::string_view(target).substr(start, slash == std::string::npos ? slash : slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  if (below) return below;
  return engine().find(target);
}

void TimelinePlayer::bind() {
  activations_.clear();
  transforms_.clear();
  signals_.clear();
  const std::string& name = current_->name();
  auto missing = [&](const std::string& target, const char* what) {
    engine().log().warning("timeline '" + name + "' on '" + object().path() + "': no object '" + target +
                           "' for its " + what + "; the track is skipped");
  };
  for (const auto& track : current_->activations) {
    if (SceneObject* o = resolve(track.target)) {
      activations_.push_back({o, &track});
    } else {
      missing(track.target, "activation track");
    }
  }
  for (const auto& track : current_->transforms) {
    // evaluate() takes the front and back of the keys, so a track without keys must not be bound.
    if (track.keys.empty()) continue;
    if (SceneObject* o = resolve(track.target)) {
      transforms_.push_back({o, &track});
    } else {
      missing(track.target, "transform track");
    }
  }
  for (const auto& signal : current_->signals) {
    Signal bound{signal.time, {}};
    for (const auto& call : signal.calls) {
      SceneObject* o = resolve(call.target);
      if (!o) {
        missing(call.target, "signal call");
        continue;
      }
      bool added = bound.calls.add(*o, call.component, call.op, call.arg);
      // Numbers in files are whole more often than not; let a whole number reach a float operation.
      if (!added)
        if (const int* i = std::get_if<int>(&call.arg))
          added = bound.calls.add(*o, call.component, call.op, static_cast<float>(*i));
      if (!added)
        engine().log().warning("timeline '" + name + "': '" + o->path() + "' cannot run " + call.component +
                               "." + call.op + " with that argument; the call is skipped");
    }
    // Kept in the asset's time order, which lets nextSignal_ move forward through the list just
    // once per run.
    signals_.push_back(std::move(bound));
  }
}

namespace {
template <class V>
V lerp(const V& a, const V& b, float f) {
  return a + (b - a) * f;
}
}  // namespace

void TimelinePlayer::evaluate(double t) {
  for (const auto& a : activations_) {
    SceneObject* o = a.object.get();
    if (!o) continue;
    const bool on = std::any_of(a.track->clips.begin(), a.track->clips.end(),
                                [t](const auto& c) { return t >= c.start && t < c.end; });
    // Set only on a change, so an object is not switched again in every frame of a clip.
    if (o->activeSelf() != on) o->setActive(on);
  }
  for (const auto& tr : transforms_) {
    SceneObject* o = tr.object.get();
    if (!o) continue;
    const auto& keys = tr.track->keys;
    // Finds the first key later than t and blends towards it from the key before: with keys at 0
    // and 2, t = 0.5 gives f = 0.25. Before the first key or after the last, a and b are the same
    // key, the span is 0 and f = 1 holds that pose without a division by zero.
    auto next =
        std::upper_bound(keys.begin(), keys.end(), t, [](double v, const auto& k) { return v < k.time; });
    const auto& b = next == keys.end() ? keys.back() : *next;
    const auto& a = next == keys.begin() ? keys.front() : *(next - 1);
    const double span = b.time - a.time;
    const float f = span > 0.0 ? static_cast<float>((t - a.time) / span) : 1.0f;
    auto& xf = o->transform();
    if (tr.track->animatesPosition) xf.setLocalPosition(lerp(a.position, b.position, f));
    if (tr.track->animatesRotation) xf.setLocalRotation(glm::slerp(a.rotation, b.rotation, f));
    if (tr.track->animatesScale) xf.setLocalScale(lerp(a.scale, b.scale, f));
  }
  evaluating_ = true;
  // Signals run after the tracks are applied, so their calls find the objects as they stand at t.
  // A long frame runs each signal it passed, in order. The index moves on before the call, so a
  // signal is not run twice in one run.
  while (nextSignal_ < signals_.size() && signals_[nextSignal_].time <= t) {
    signals_[nextSignal_++].calls.invoke();
    // The calls may have stopped playback or asked for a restart.
    if (!playing_ || restartPending_) break;
  }
  evaluating_ = false;
}

}  // namespace engine

// A ring of samples taken at a fixed game-time pace rather than every frame, so its size follows
// the seconds it keeps and not the frame rate; a held level (briefing, pause) adds nothing.
#include "game/gameplay/SightingRecorder.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "game/enemy/Enemy.h"
#include "game/gameplay/GameplayScript_Handler.h"
#include "game/gameplay/LevelModel_Handler.h"

namespace game {

namespace {
constexpr float kRadToDeg = 57.29578f;

float yawOf(const engine::Transform& t) {
  const engine::Vec3 f = t.forward();
  return std::atan2(f.x, f.z) * kRadToDeg;
}
}  // namespace

engine::Ref<SightingRecorder> SightingRecorder::instance;

void SightingRecorder::describe(engine::TypeBuilder<SightingRecorder>& t) {
  using R = SightingRecorder;
  t.field("keepSeconds", &R::keepSeconds)
      .field("sampleInterval", &R::sampleInterval)
      .field("seen", &R::seen_)
      .field("seenBy", &R::seenBy_)
      .field("seenFrom", &R::seenFrom_)
      .field("seenPlayerAt", &R::seenPlayerAt_)
      .field("seenFrame", &R::seenFrame_);
}

std::size_t SightingRecorder::capacityFor(float keep, float interval) {
  const float step = interval > 1e-4f ? interval : 1e-4f;
  // One more than the seconds need, so the oldest sample is at least `keep` before the newest.
  return static_cast<std::size_t>(std::ceil(std::max(keep, 0.0f) / step)) + 2;
}

std::size_t SightingRecorder::bytesFor(std::size_t samples, std::size_t guards) {
  return samples * (sizeof(Sample) + guards * sizeof(GuardPose)) + 2 * guards * sizeof(GuardPose);
}

std::size_t SightingRecorder::bytesReserved() const {
  return samples_.capacity() * sizeof(Sample) + poses_.capacity() * sizeof(GuardPose) +
         (last_.capacity() + now_.capacity()) * sizeof(GuardPose) +
         guards_.capacity() * sizeof(engine::Ref<Enemy>);
}

engine::SceneObject* SightingRecorder::guard(std::size_t g) const {
  Enemy* e = g < guards_.size() ? guards_[g].get() : nullptr;
  return e ? &e->object() : nullptr;
}

void SightingRecorder::start() {
  // A recorder of an unloaded scene reads absent here, so the new scene's takes over.
  if (!instance) instance = this;
}

void SightingRecorder::beginLevel(LevelModel_Handler& level) {
  level_ = &level;
  player_ = level.player;
  guards_.clear();
  if (const engine::SceneObject* root = level.enemies.get())
    for (const auto& child : root->children())
      if (Enemy* e = child->getComponent<Enemy>()) guards_.emplace_back(e);
  const std::size_t n = capacityFor(keepSeconds, sampleInterval);
  samples_.assign(n, Sample{});
  poses_.assign(n * guards_.size(), GuardPose{});
  last_.assign(guards_.size(), GuardPose{});
  now_.assign(guards_.size(), GuardPose{});
  head_ = 0;
  count_ = 0;
  haveLast_ = false;
  sighting_ = {};
  seen_ = false;
  seenBy_.reset();
  seenFrame_ = -1;
}

void SightingRecorder::readGuards(std::vector<GuardPose>& into) const {
  for (std::size_t g = 0; g < guards_.size(); ++g) {
    const Enemy* e = guards_[g].get();
    if (!e) continue;
    GuardPose& p = into[g];
    p.position = e->object().transform().position();
    p.yaw = yawOf(e->object().transform());
    p.viewRadius = e->viewRadius;
    p.viewAngle = e->viewAngle;
    const engine::MeshRenderer* cone = e->viewMeshFilter.get();
    p.coneShown = e->object().activeInHierarchy() && cone && cone->isActiveAndEnabled();
  }
}

void SightingRecorder::push(double time, const engine::Vec3& player, float playerYaw,
                            const std::vector<GuardPose>& guards) {
  const std::size_t n = samples_.size();
  std::size_t at = 0;
  if (count_ < n) {
    at = (head_ + count_) % n;
    ++count_;
  } else {
    at = head_;
    head_ = (head_ + 1) % n;
  }
  samples_[at] = {engine().time().frameCount(), time, player, playerYaw};
  std::copy(guards.begin(), guards.end(), poses_.begin() + static_cast<std::ptrdiff_t>(at * guards_.size()));
  lastSampleTime_ = time;
}

void SightingRecorder::afterUpdate() {
  if (sighting_.happened) return;
  if (!level_) {
    const GameplayScript_Handler* controller = GameplayScript_Handler::gsh.get();
    LevelModel_Handler* level = controller ? controller->currentLevelModel.get() : nullptr;
    if (!level) return;
    beginLevel(*level);
  }
  const engine::SceneObject* player = player_.get();
  if (!player) return;
  const double time = engine().time().time();
  readGuards(now_);

  // A guard's sight test runs among the frame's routines, before the agents move: it looks from
  // where the guard stood as the last frame ended, even though the guard turns to the player
  // before this frame ends.
  for (std::size_t g = 0; g < guards_.size(); ++g) {
    const Enemy* e = guards_[g].get();
    if (!e || !e->isDetected) continue;
    const GuardPose& looked = haveLast_ ? last_[g] : now_[g];
    sighting_ = {true, g, looked.position, player->transform().position(), engine().time().frameCount(),
                 time};
    push(time, sighting_.player, yawOf(player->transform()), haveLast_ ? last_ : now_);
    seen_ = true;
    seenBy_ = &e->object();
    seenFrom_ = sighting_.eye;
    seenPlayerAt_ = sighting_.player;
    seenFrame_ = static_cast<std::int64_t>(sighting_.frame);
    engine().log().info("SightingRecorder: '" + e->object().path() + "' saw the player at frame " +
                        std::to_string(sighting_.frame) + "; " + std::to_string(count_) + " samples kept");
    return;
  }
  std::swap(last_, now_);
  haveLast_ = true;
  // A held level (briefing, pause) adds nothing; the pace is game time, not frames.
  if (count_ > 0 && time - lastSampleTime_ < static_cast<double>(sampleInterval) * 0.999) return;
  if (count_ > 0 && time <= lastSampleTime_) return;
  push(time, player->transform().position(), yawOf(player->transform()), last_);
}

}  // namespace game

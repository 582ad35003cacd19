// The stage is made when the playback opens and destroyed when it closes; nothing of it exists
// while a level is played. Cones are cast anew from each sample's pose against the level's
// still walls, so the ring keeps a few numbers a guard instead of a mesh.
#include "game/gameplay/SightingPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleEffect.h"
#include "engine/core/Engine.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/RenderList.h"
#include "engine/ui/UiSystem.h"
#include "game/enemy/ConeOutline.h"
#include "game/enemy/DummyPlayer.h"
#include "game/enemy/Enemy.h"
#include "game/gameplay/LevelModel_Handler.h"
#include "game/gameplay/ParticleShow.h"
#include "game/gameplay/SightingRecorder.h"
#include "game/player/PlayerController.h"

namespace game {

namespace {
using engine::Vec3;
constexpr float kDegToRad = 0.017453292f;
constexpr float kFieldOfView = 40.0f;
constexpr float kTrailWidth = 0.22f;
constexpr float kSightWidth = 0.16f;
constexpr float kSightEdge = 0.1f;  // the white edge on each side of the line of sight
constexpr float kConeBandWidth = 0.14f;
// Heights over the floor: the cone lies on it, the trail over the cone, the sight line on top.
constexpr float kConeY = 0.06f, kTrailY = 0.09f, kSightY = 0.12f;

Vec3 dirOf(float yawDegrees) {
  return {std::sin(yawDegrees * kDegToRad), 0.0f, std::cos(yawDegrees * kDegToRad)};
}

float lerpAngle(float a, float b, float t) {
  float d = std::fmod(b - a, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  if (d < -180.0f) d += 360.0f;
  return a + d * t;
}

// A flat strip of `width` along `points` (floor plane), one pair of vertices a point.
void strip(const std::vector<Vec3>& points, float width, std::vector<Vec3>& vertices,
           std::vector<std::uint32_t>& triangles) {
  vertices.clear();
  triangles.clear();
  const std::size_t n = points.size();
  if (n < 2) return;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3 a = points[i == 0 ? 0 : i - 1];
    const Vec3 b = points[i + 1 < n ? i + 1 : n - 1];
    Vec3 along(b.x - a.x, 0.0f, b.z - a.z);
    const float length = std::sqrt(along.x * along.x + along.z * along.z);
    along = length > 1e-6f ? along / length : Vec3(0.0f, 0.0f, 1.0f);
    const Vec3 side(-along.z * width * 0.5f, 0.0f, along.x * width * 0.5f);
    vertices.push_back(points[i] + side);
    vertices.push_back(points[i] - side);
  }
  for (std::uint32_t i = 0; i + 1 < n; ++i)
    triangles.insert(triangles.end(), {2 * i, 2 * i + 2, 2 * i + 1, 2 * i + 1, 2 * i + 2, 2 * i + 3});
}

void setMesh(engine::Mesh& mesh, const std::vector<Vec3>& vertices,
             const std::vector<std::uint32_t>& triangles) {
  mesh.clear();
  mesh.setVertices(vertices);
  mesh.setTriangles(std::span<const std::uint32_t>(triangles));
  mesh.recalculateNormals();
}

// The things that move or belong to the people of the level; everything else is the level's
// still scenery, which the stage copies.
bool moves(const engine::SceneObject& o) {
  for (const engine::SceneObject* at = &o; at; at = at->parent()) {
    if (at->getComponent<Enemy>() || at->getComponent<engine::NavAgent>() ||
        at->getComponent<PlayerController>() || at->getComponent<DummyPlayer>() ||
        at->getComponent<engine::Figure>() || at->getComponent<engine::Camera>() ||
        at->getComponent<ParticleShow>() || at->getComponent<engine::ParticleEffect>() ||
        at->getComponent<SightingPlayback>())
      return true;
  }
  return false;
}
}  // namespace

engine::Ref<SightingPlayback> SightingPlayback::current;

void SightingPlayback::describe(engine::TypeBuilder<SightingPlayback>& t) {
  using P = SightingPlayback;
  t.field("dialog", &P::dialog)
      .field("caption", &P::caption)
      .field("seconds", &P::seconds)
      .field("speed", &P::speed)
      .field("playingText", &P::playingText)
      .field("seenText", &P::seenText)
      .field("emptyText", &P::emptyText)
      .field("sightColor", &P::sightColor)
      .field("sightEdgeColor", &P::sightEdgeColor)
      .field("trailColor", &P::trailColor)
      .field("colourBlindTrailColor", &P::colourBlindTrailColor)
      .field("trailKey", &P::trailKey)
      .field("coneKey", &P::coneKey)
      .field("playerRingColor", &P::playerRingColor)
      .field("frozen", &P::frozen_)
      .op("open", &P::open)
      .op("close", &P::close);
}

void SightingPlayback::open() {
  if (engine::SceneObject* d = dialog.get()) d->setActive(false);
  object().setActive(true);
}

void SightingPlayback::close() {
  object().setActive(false);
  if (engine::SceneObject* d = dialog.get()) d->setActive(true);
}

void SightingPlayback::onEnable() {
  current = this;
  // The level waits behind the playback; closing gives it back the pace it had.
  heldScale_ = engine().time().timeScale();
  holding_ = true;
  engine().time().setTimeScale(0.0f);
  played_ = 0.0;
  frozen_ = false;
  const SightingRecorder* rec = SightingRecorder::instance.get();
  if (!rec || !rec->sighting().happened || rec->sampleCount() == 0) {
    if (engine::Text* c = caption.get()) c->text = emptyText;
    engine().log().warning("SightingPlayback: no sighting was recorded; nothing to play");
    return;
  }
  buildStage(*rec);
  show(startTime_);
}

void SightingPlayback::onDisable() {
  if (engine::SceneObject* s = stage_.get()) engine().destroy(*s);
  stage_.reset();
  guards_.clear();
  // Only its own hold is undone: a scene that took over meanwhile keeps the pace it set.
  if (holding_ && engine().time().timeScale() == 0.0f) engine().time().setTimeScale(heldScale_);
  holding_ = false;
  if (current.get() == this) current.reset();
}

void SightingPlayback::update() {
  if (!stage_ || frozen_) return;
  played_ += static_cast<double>(engine().time().unscaledDeltaTime()) * static_cast<double>(speed);
  show(startTime_ + played_);
}

engine::SceneObject& SightingPlayback::stageChild(const std::string& name) {
  return engine().createObject(name, stage_.get());
}

engine::MeshRenderer& SightingPlayback::addStrip(engine::SceneObject& o, std::shared_ptr<engine::Mesh>& mesh,
                                                 engine::Color color, bool transparent) {
  mesh = std::make_shared<engine::Mesh>(o.name());
  auto& r = o.addComponent<engine::MeshRenderer>();
  r.mesh = mesh;
  r.color = color;
  r.unlit = true;
  r.doubleSided = true;
  r.transparent = transparent;
  return r;
}

void SightingPlayback::buildStage(const SightingRecorder& rec) {
  physics_ = engine::PhysicsWorld::find(engine());
  const auto& seen = rec.sighting();
  sightTime_ = seen.time;
  first_ = 0;
  while (first_ + 1 < rec.sampleCount() &&
         rec.sample(first_).time < sightTime_ - static_cast<double>(seconds))
    ++first_;
  startTime_ = rec.sample(first_).time;

  // The stage's objects are positioned in level coordinates under a root that drops them all.
  engine::SceneObject& root = engine().createObject("SightingStage");
  root.transform().setPosition(Vec3(0.0f, -kStageDrop, 0.0f));
  stage_ = &root;
  copyStillMeshes(root);

  // The player's figure, with a ring under it so it reads from high above.
  const LevelModel_Handler* level = rec.level();
  const engine::SceneObject* player = level ? level->player.get() : nullptr;
  engine::SceneObject& you = stageChild("Player");
  if (const engine::Figure* look = player ? player->getComponent<engine::Figure>() : nullptr) {
    auto& f = you.addComponent<engine::Figure>();
    f.bodyColor = look->bodyColor;
    f.headColor = look->headColor;
    f.legColor = look->legColor;
    f.height = look->height;
    f.unscaledTime = true;  // the level is held behind the playback; the figures still walk
  }
  engine::SceneObject& ring = engine().createObject("Ring", &you);
  ring.transform().setLocalPosition(Vec3(0.0f, 0.03f, 0.0f));
  ring.transform().setLocalScale(Vec3(1.3f, 0.02f, 1.3f));
  auto& ringRenderer = ring.addComponent<engine::MeshRenderer>();
  ringRenderer.mesh = engine().assets().find<engine::Mesh>("Cylinder");
  ringRenderer.color = playerRingColor;
  ringRenderer.unlit = true;
  playerFigure_ = &you;

  trail_ = &addStrip(stageChild("Trail"), trailMesh_, trailColor, false);
  sightEdge_ = &addStrip(stageChild("SightEdge"), sightEdgeMesh_, sightEdgeColor, false);
  sightLine_ = &addStrip(stageChild("SightLine"), sightMesh_, sightColor, false);
  sightEdge_->object().setActive(false);
  sightLine_->object().setActive(false);

  // Each guard: its figure and its cone, in the colours the level gave them.
  guards_.clear();
  guards_.resize(rec.guardCount());
  for (std::size_t g = 0; g < rec.guardCount(); ++g) {
    const engine::SceneObject* live = rec.guard(g);
    if (!live) continue;
    GuardView& view = guards_[g];
    const Enemy* enemy = live->getComponent<Enemy>();
    view.obstacleMask = enemy ? enemy->obstacleMask : 0;
    view.meshResolution = enemy && enemy->meshResolution > 0.0f ? enemy->meshResolution : 0.6f;
    engine::SceneObject& body = stageChild(live->name());
    if (const engine::Figure* look = live->getComponent<engine::Figure>()) {
      auto& f = body.addComponent<engine::Figure>();
      f.bodyColor = look->bodyColor;
      f.headColor = look->headColor;
      f.legColor = look->legColor;
      f.height = look->height;
      f.unscaledTime = true;
    }
    view.figure = &body;
    const engine::MeshRenderer* liveCone = enemy ? enemy->viewMeshFilter.get() : nullptr;
    const ConeOutline* outline = live->getComponentInChildren<ConeOutline>();
    engine::Color fill = liveCone ? liveCone->color : engine::Color(1.0f, 0.84f, 0.05f, 0.7f);
    engine::Color edge(0.42f, 0.28f, 0.0f, 1.0f);
    float bandWidth = kConeBandWidth;
    if (outline) {
      edge = outline->colourBlindStyle() ? outline->colourBlindColor : outline->color;
      if (outline->colourBlindStyle()) {
        fill = outline->colourBlindFill;
        bandWidth *= 2.0f;
      }
    }
    // The playback's cones are a touch more solid than the level's, so they read from high up.
    fill.a = std::max(fill.a, 0.75f);
    view.cone = &addStrip(stageChild(live->name() + "Cone"), view.coneMesh, fill, true);
    view.band = &addStrip(stageChild(live->name() + "ConeEdge"), view.bandMesh, edge, false);
    view.bandWidth = bandWidth;
    if (g == seen.guard) {
      if (engine::Image* key = coneKey.get()) key->color = engine::Color(fill.r, fill.g, fill.b, 1.0f);
      if (outline && outline->colourBlindStyle() && trail_) trail_->color = colourBlindTrailColor;
    }
  }
  if (engine::Image* key = trailKey.get(); key && trail_) key->color = trail_->color;

  // Framed on the player's path, the guard that saw him and the reach of his cone.
  Vec3 lo(seen.eye.x - 1.0f, 0.0f, seen.eye.z - 1.0f), hi(seen.eye.x + 1.0f, 0.0f, seen.eye.z + 1.0f);
  const auto grow = [&](const Vec3& p, float r) {
    lo.x = std::min(lo.x, p.x - r);
    lo.z = std::min(lo.z, p.z - r);
    hi.x = std::max(hi.x, p.x + r);
    hi.z = std::max(hi.z, p.z + r);
  };
  for (std::size_t i = first_; i < rec.sampleCount(); ++i) {
    grow(rec.sample(i).player, 1.5f);
    grow(rec.guardPose(i, seen.guard).position, 1.5f);
  }
  const auto& last = rec.guardPose(rec.sampleCount() - 1, seen.guard);
  grow(seen.eye + dirOf(last.yaw) * last.viewRadius, 0.5f);
  frame((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

void SightingPlayback::copyStillMeshes(engine::SceneObject& root) {
  // A snapshot first: the copies join the same list.
  const std::vector<engine::MeshRenderer*> still = engine::RenderList::of(engine()).renderers.items();
  for (const engine::MeshRenderer* r : still) {
    const engine::SceneObject& o = r->object();
    if (!r->mesh || moves(o)) continue;
    engine::SceneObject& copy = engine().createObject(o.name(), &root);
    const engine::Transform& t = o.transform();
    copy.transform().setPositionAndRotation(t.position() + root.transform().position(), t.rotation());
    copy.transform().setLocalScale(t.lossyScale());
    auto& c = copy.addComponent<engine::MeshRenderer>();
    c.mesh = r->mesh;
    c.color = r->drawColor();
    c.unlit = r->drawUnlit();
    c.doubleSided = r->drawDoubleSided();
    c.transparent = r->drawTransparent();
  }
}

void SightingPlayback::frame(const Vec3& centre, const Vec3& halfSize) {
  const engine::Vec2 screen = engine::UiSystem::screenSize(engine());
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 0.5625f;
  const float tv = std::tan(kFieldOfView * 0.5f * kDegToRad);
  // The caption takes the top quarter of the screen and the banner the bottom strip: the level
  // is framed in the band between them.
  constexpr float kBandTop = 0.74f, kBandBottom = 0.09f;
  const float band = kBandTop - kBandBottom;
  const float height =
      std::clamp(std::max(halfSize.z / (tv * band), halfSize.x / (tv * aspect * 0.92f)), 8.0f, 90.0f);
  // Screen up is +Z from above; the band's middle sits below the screen's.
  const float shift = (1.0f - (kBandTop + kBandBottom)) * height * tv;
  engine::SceneObject& eye = stageChild("Camera");
  eye.transform().setLocalPosition(Vec3(centre.x, height, centre.z + shift));
  eye.transform().setLocalEulerAngles(Vec3(90.0f, 0.0f, 0.0f));
  auto& camera = eye.addComponent<engine::Camera>();
  camera.fieldOfView = kFieldOfView;
  camera.nearPlane = 0.5f;
  camera.farPlane = height + 60.0f;
  camera.clearColor = engine::Color(0.08f, 0.1f, 0.16f, 1.0f);
  // Above every camera of the level while it plays.
  camera.priority = 1000;
}

void SightingPlayback::buildCone(const Vec3& eye, float yaw, float radius, float angle,
                                 const GuardView& view) {
  const int steps = std::max(8, static_cast<int>(std::ceil(angle * view.meshResolution)));
  fan_.clear();
  fan_.push_back(Vec3(eye.x, kConeY, eye.z));
  engine::RaycastHit hit;
  for (int i = 0; i <= steps; ++i) {
    const float a = yaw - angle * 0.5f + angle * static_cast<float>(i) / static_cast<float>(steps);
    const Vec3 dir = dirOf(a);
    Vec3 end = eye + dir * radius;
    if (physics_ && physics_->raycast(eye, dir, radius, view.obstacleMask, &hit)) end = hit.point;
    fan_.push_back(Vec3(end.x, kConeY, end.z));
  }
  triangles_.clear();
  for (std::uint32_t j = 1; j + 1 < fan_.size(); ++j) triangles_.insert(triangles_.end(), {0u, j, j + 1});
  setMesh(*view.coneMesh, fan_, triangles_);
  ConeOutline::buildBand(fan_, view.bandWidth, bandVertices_, bandTriangles_);
  for (Vec3& v : bandVertices_) v.y = kConeY + 0.01f;
  setMesh(*view.bandMesh, bandVertices_, bandTriangles_);
}

void SightingPlayback::holdFigures() {
  const auto hold = [](engine::SceneObject* o) {
    if (engine::Figure* f = o ? o->getComponent<engine::Figure>() : nullptr) f->unscaledTime = false;
  };
  hold(playerFigure_.get());
  for (const GuardView& g : guards_) hold(g.figure.get());
}

void SightingPlayback::show(double time) {
  const SightingRecorder* rec = SightingRecorder::instance.get();
  if (!rec || rec->sampleCount() == 0) return;
  const std::size_t lastIndex = rec->sampleCount() - 1;
  frozen_ = time >= sightTime_;
  if (frozen_) time = sightTime_;
  shownTime_ = time;
  // Frozen, the figures go back to game time, which stands still: each keeps its pose mid-stride.
  if (frozen_) holdFigures();
  // The sample at or before `time` and how far towards the next one it is.
  std::size_t k = first_;
  while (k < lastIndex && rec->sample(k + 1).time <= time) ++k;
  const std::size_t next = std::min(k + 1, lastIndex);
  const double span = rec->sample(next).time - rec->sample(k).time;
  const float u =
      span > 0.0 ? static_cast<float>(std::clamp((time - rec->sample(k).time) / span, 0.0, 1.0)) : 0.0f;

  const Vec3 you = glm::mix(rec->sample(k).player, rec->sample(next).player, u);
  if (engine::SceneObject* p = playerFigure_.get()) {
    p->transform().setLocalPosition(you);
    p->transform().setLocalEulerAngles(
        Vec3(0.0f, lerpAngle(rec->sample(k).playerYaw, rec->sample(next).playerYaw, u), 0.0f));
  }

  for (std::size_t g = 0; g < guards_.size(); ++g) {
    GuardView& view = guards_[g];
    engine::SceneObject* body = view.figure.get();
    if (!body) continue;
    const auto& a = rec->guardPose(k, g);
    const auto& b = rec->guardPose(next, g);
    const Vec3 at = glm::mix(a.position, b.position, u);
    const float yaw = lerpAngle(a.yaw, b.yaw, u);
    body->transform().setLocalPosition(at);
    body->transform().setLocalEulerAngles(Vec3(0.0f, yaw, 0.0f));
    const bool shown = a.coneShown && a.viewRadius > 0.0f;
    if (view.cone) view.cone->setEnabled(shown);
    if (view.band) view.band->setEnabled(shown);
    if (shown) buildCone(at, yaw, a.viewRadius, a.viewAngle, view);
  }

  // The path walked up to now.
  points_.clear();
  for (std::size_t i = first_; i <= k; ++i)
    points_.push_back(Vec3(rec->sample(i).player.x, kTrailY, rec->sample(i).player.z));
  points_.push_back(Vec3(you.x, kTrailY, you.z));
  strip(points_, kTrailWidth, vertices_, triangles_);
  if (trailMesh_) setMesh(*trailMesh_, vertices_, triangles_);

  // Frozen on the sighting: the line from the guard's eye to the player, edged in white.
  if (sightLine_) sightLine_->object().setActive(frozen_);
  if (sightEdge_) sightEdge_->object().setActive(frozen_);
  if (frozen_ && sightMesh_ && sightEdgeMesh_) {
    const auto& s = rec->sighting();
    points_.clear();
    points_.push_back(Vec3(s.eye.x, kSightY, s.eye.z));
    points_.push_back(Vec3(s.player.x, kSightY, s.player.z));
    strip(points_, kSightWidth, vertices_, triangles_);
    setMesh(*sightMesh_, vertices_, triangles_);
    for (Vec3& p : points_) p.y -= 0.01f;
    strip(points_, kSightWidth + 2.0f * kSightEdge, vertices_, triangles_);
    setMesh(*sightEdgeMesh_, vertices_, triangles_);
  }
  if (engine::Text* c = caption.get()) c->text = frozen_ ? seenText : playingText;
}

}  // namespace game

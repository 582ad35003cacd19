// Each live 2D collider is a static Box2D body of one fixture. Box2D is never stepped here: its
// broad phase alone serves the rays, and a body moved with SetTransform is in the tree at once.
#include "engine/physics2d/Physics2DWorld.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <box2d/box2d.h>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/physics2d/Collider2D.h"

namespace engine {

namespace {
// Shapes thinner than this have no area to be hit.
constexpr float kTiny = 1e-6f;

b2Vec2 toB2(Vec2 v) {
  return {v.x, v.y};
}
}  // namespace

struct Physics2DWorld::Impl {
  struct Record {
    Collider2D* collider = nullptr;
    b2Body* body = nullptr;
    b2Fixture* fixture = nullptr;
    // What the body and fixture were built from; a difference rebuilds them.
    std::uint64_t stamp = 0;
    Vec2 position{0.0f};
    float angle = 0.0f;
    Vec2 scale{1.0f};
    Shape2D shape;
    bool built = false;
  };

  b2World world{b2Vec2(0.0f, 0.0f)};
  std::vector<std::unique_ptr<Record>> records;
  // Up to date with every transform as of this stamp and with every collider unless `stale`: a
  // query that finds neither changed checks no record at all (a cone casts dozens of rays a frame
  // with nothing moving between them).
  std::uint64_t seenTransforms = 0;
  bool stale = true;

  void refreshAll() {
    if (!stale && seenTransforms == Transform::anyChangeStamp()) return;
    for (auto& r : records) refresh(*r);
    seenTransforms = Transform::anyChangeStamp();
    stale = false;
  }

  Record* find(const Collider2D& c) {
    for (auto& r : records)
      if (r->collider == &c) return r.get();
    return nullptr;
  }

  void buildFixture(Record& r) {
    if (r.fixture) {
      r.body->DestroyFixture(r.fixture);
      r.fixture = nullptr;
    }
    const Shape2D& s = r.shape;
    const Vec2 center = s.offset * r.scale;
    b2FixtureDef def;
    def.isSensor = s.isTrigger;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(&r);
    if (s.kind == Shape2D::Kind::Box) {
      const float hx = std::abs(s.size.x * r.scale.x) * 0.5f;
      const float hy = std::abs(s.size.y * r.scale.y) * 0.5f;
      if (hx < kTiny || hy < kTiny) return;
      b2PolygonShape box;
      box.SetAsBox(hx, hy, toB2(center), 0.0f);
      def.shape = &box;
      r.fixture = r.body->CreateFixture(&def);
    } else {
      const float radius = s.radius * std::max(std::abs(r.scale.x), std::abs(r.scale.y));
      if (radius < kTiny) return;
      b2CircleShape circle;
      circle.m_p = toB2(center);
      circle.m_radius = radius;
      def.shape = &circle;
      r.fixture = r.body->CreateFixture(&def);
    }
  }

  // Brings one record up to date with its collider's transform and shape.
  void refresh(Record& r) {
    const Transform& t = r.collider->object().transform();
    if (r.built && r.stamp == t.changeStamp()) return;
    const Shape2D shape = r.collider->shape();
    const Vec3 p = t.position();
    const Vec3 right = t.rotation() * Vec3(1.0f, 0.0f, 0.0f);
    const Vec3 scale = t.lossyScale();
    const Vec2 position(p.x, p.y);
    const float angle = std::atan2(right.y, right.x);
    const Vec2 scale2(scale.x, scale.y);
    if (!r.built || position != r.position || angle != r.angle) r.body->SetTransform(toB2(position), angle);
    const bool reshape = !r.built || scale2 != r.scale || !(shape == r.shape);
    r.position = position;
    r.angle = angle;
    r.scale = scale2;
    r.shape = shape;
    r.stamp = t.changeStamp();
    r.built = true;
    if (reshape) buildFixture(r);
  }
};

namespace {
// The nearest accepted fixture: Box2D reports candidates in any order, and clipping the ray to
// each accepted one leaves only nearer ones to come.
class NearestHit : public b2RayCastCallback {
 public:
  NearestHit(std::uint32_t mask, QueryTriggers2D triggers) : mask_(mask), triggers_(triggers) {}

  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                      float fraction) override {
    auto* record = reinterpret_cast<Physics2DWorld::Impl::Record*>(fixture->GetUserData().pointer);
    if (!record) return -1.0f;
    if (triggers_ == QueryTriggers2D::Ignore && fixture->IsSensor()) return -1.0f;
    const int layer = record->collider->object().layer();
    if ((mask_ & (1u << static_cast<unsigned>(layer & 31))) == 0) return -1.0f;
    if (!found || fraction < best.fraction) {
      found = true;
      best.point = {point.x, point.y};
      best.normal = {normal.x, normal.y};
      best.fraction = fraction;
      best.collider = record->collider;
      best.object = &record->collider->object();
    }
    return fraction;
  }

  bool found = false;
  RaycastHit2D best;

 private:
  std::uint32_t mask_;
  QueryTriggers2D triggers_;
};
}  // namespace

Physics2DWorld::Physics2DWorld() : impl_(std::make_unique<Impl>()) {}

Physics2DWorld::~Physics2DWorld() {
  for (auto& r : impl_->records) r->collider->world_ = nullptr;
}

Physics2DWorld& Physics2DWorld::install(Engine& engine) {
  if (Physics2DWorld* w = engine.findService<Physics2DWorld>()) return *w;
  return engine.emplaceService<Physics2DWorld>();
}

Physics2DWorld* Physics2DWorld::find(Engine& engine) {
  return engine.findService<Physics2DWorld>();
}

std::size_t Physics2DWorld::colliderCount() const {
  return impl_->records.size();
}

void Physics2DWorld::add(Collider2D& collider) {
  if (impl_->find(collider)) return;
  auto record = std::make_unique<Impl::Record>();
  record->collider = &collider;
  b2BodyDef def;
  def.type = b2_staticBody;
  record->body = impl_->world.CreateBody(&def);
  impl_->records.push_back(std::move(record));
  impl_->stale = true;
  collider.world_ = this;
}

void Physics2DWorld::remove(Collider2D& collider) {
  auto& records = impl_->records;
  auto it =
      std::find_if(records.begin(), records.end(), [&](const auto& r) { return r->collider == &collider; });
  if (it == records.end()) return;
  impl_->world.DestroyBody((*it)->body);  // its fixture goes with it
  records.erase(it);
  collider.world_ = nullptr;
}

void Physics2DWorld::changed(Collider2D& collider) {
  if (Impl::Record* r = impl_->find(collider)) {
    r->built = false;
    impl_->stale = true;
  }
}

bool Physics2DWorld::raycast(Vec2 origin, Vec2 direction, float maxDistance, std::uint32_t layerMask,
                             RaycastHit2D* hit, QueryTriggers2D triggers) {
  const float length = glm::length(direction);
  if (!std::isfinite(length) || length < kTiny || !(maxDistance > 0.0f) || !std::isfinite(origin.x) ||
      !std::isfinite(origin.y))
    return false;
  const float distance = std::min(maxDistance, kMaxRayLength);
  impl_->refreshAll();
  const Vec2 end = origin + direction / length * distance;
  NearestHit nearest(layerMask, triggers);
  impl_->world.RayCast(&nearest, toB2(origin), toB2(end));
  if (!nearest.found) return false;
  if (hit) {
    *hit = nearest.best;
    hit->distance = nearest.best.fraction * distance;
  }
  return true;
}

}  // namespace engine

// The world's bookkeeping and its physics step: records of live objects, building and following
// their Bullet objects, the step itself, writing poses back and collecting trigger contacts.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/TriangleMesh.h"

namespace engine {

using physics::ColliderRecord;
using physics::ObjectRecord;
using physics::toBt;
using physics::toQuat;
using physics::toVec3;

namespace {

// A swept character stops this far short of what it meets, so that the solver sees a contact
// rather than an overlap.
constexpr float kCharacterSkin = 0.002f;
// Surfaces closer to parallel to a character's move than this (cosine) do not stop the sweep; the
// solver handles them (the floor under a walker, a wall it slides along).
constexpr float kGrazing = 0.05f;

// Mass given to bodies whose mass is not positive.
constexpr float kTinyMass = 1e-4f;
// Margin of hull shapes in the simulation; Bullet pads hulls outwards by it.
constexpr float kHullMargin = 0.01f;

// Bullet keeps (1 - damping)^dt of the speed per step; a drag of k keeps 1 / (1 + k dt).
float dampingFor(float drag) {
  if (!(drag > 0.0f)) return 0.0f;
  const float dt = Time::kFixedDeltaTime;
  const float kept = 1.0f / (1.0f + std::min(drag, 1e6f) * dt);
  return std::clamp(1.0f - std::pow(kept, 1.0f / dt), 0.0f, 1.0f);
}

bool finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string where(const Collider& c) {
  return std::string(c.type().name) + " on '" + c.object().path() + "'";
}

// Builds the simulation's shape and the query geometry of one collider at the object's scale.
void buildShape(ColliderRecord& c, const Vec3& scale, bool onBody, Log& log) {
  c.desc = c.collider->shapeDesc();
  const ShapeDesc& d = c.desc;
  c.shape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  c.query = physics::QueryShape{};
  const Vec3 s = glm::abs(scale);
  if (!finite(d.center) || !finite(scale)) {
    log.warning(where(*c.collider) + ": centre or scale is not finite; the collider has no shape");
    return;
  }
  c.localCenter = d.center * scale;
  switch (d.kind) {
    case ShapeDesc::Kind::Box: {
      const Vec3 h = glm::abs(d.size) * 0.5f * s;
      if (!finite(h)) break;
      c.shape = std::make_unique<btBoxShape>(toBt(h));
      c.query.kind = physics::QueryShape::Kind::Box;
      c.query.halfExtents = h;
      break;
    }
    case ShapeDesc::Kind::Sphere: {
      const float r = std::abs(d.radius) * std::max({s.x, s.y, s.z});
      if (!std::isfinite(r)) break;
      c.shape = std::make_unique<btSphereShape>(r);
      c.query.kind = physics::QueryShape::Kind::Sphere;
      c.query.radius = r;
      break;
    }
    case ShapeDesc::Kind::Capsule: {
      int axis = d.direction;
      if (axis < 0 || axis > 2) {
        log.warning(where(*c.collider) + ": direction " + std::to_string(axis) +
                    " is not 0 (X), 1 (Y) or 2 (Z); using Y");
        axis = 1;
      }
      const float r = std::abs(d.radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      const float half = std::max(0.0f, std::abs(d.height) * s[axis] * 0.5f - r);
      if (!std::isfinite(r) || !std::isfinite(half)) break;
      if (axis == 0) {
        c.shape = std::make_unique<btCapsuleShapeX>(r, 2.0f * half);
      } else if (axis == 1) {
        c.shape = std::make_unique<btCapsuleShape>(r, 2.0f * half);
      } else {
        c.shape = std::make_unique<btCapsuleShapeZ>(r, 2.0f * half);
      }
      c.query.kind = physics::QueryShape::Kind::Capsule;
      c.query.radius = r;
      c.query.halfSegment = half;
      c.query.axis = axis;
      break;
    }
    case ShapeDesc::Kind::Mesh: {
      if (!d.mesh || d.mesh->empty()) break;
      std::vector<Vec3> points;
      points.reserve(d.mesh->vertices().size());
      for (const Vec3& v : d.mesh->vertices()) points.push_back(v * scale);
      if (d.convex || onBody) {
        physics::buildHull(points, c.query);
        if (c.query.triangles.empty()) {
          c.query = physics::QueryShape{};
          break;
        }
        auto hull = std::make_unique<btConvexHullShape>(&points[0].x, static_cast<int>(points.size()),
                                                        static_cast<int>(sizeof(Vec3)));
        hull->setMargin(kHullMargin);
        c.shape = std::move(hull);
        break;
      }
      for (const Vec3& p : points) c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
      // A mirroring scale turns the triangles over; keep their front faces outside.
      const bool mirrored = scale.x * scale.y * scale.z < 0.0f;
      const auto& idx = d.mesh->indices();
      c.meshIndices.reserve(idx.size());
      for (std::size_t i = 0; i < idx.size(); i += 3) {
        c.meshIndices.push_back(static_cast<int>(idx[i]));
        c.meshIndices.push_back(static_cast<int>(idx[mirrored ? i + 2 : i + 1]));
        c.meshIndices.push_back(static_cast<int>(idx[mirrored ? i + 1 : i + 2]));
      }
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(points.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      c.query.kind = physics::QueryShape::Kind::Mesh;
      c.query.mesh = mesh.get();
      c.shape = std::move(mesh);
      break;
    }
  }
}

// Overlap of two Bullet objects at their current poses; touching counts.
struct TouchTest : btCollisionWorld::ContactResultCallback {
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* /*a*/, int /*partA*/,
                           int /*indexA*/, const btCollisionObjectWrapper* /*b*/, int /*partB*/,
                           int /*indexB*/) override {
    if (cp.getDistance() <= 0.0f) touching = true;
    return 0.0f;
  }
  bool touching = false;
};

// The first thing a character's move runs into: solid, colliding with it, and facing the move.
struct CharacterSweep : btCollisionWorld::ClosestConvexResultCallback {
  CharacterSweep(const PairFilter& pairs, btCollisionObject& self, const btVector3& direction)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), btVector3(0, 0, 0)),
        filter(pairs),
        me(self),
        dir(direction) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* other = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (other == &me || !other->hasContactResponse()) return false;
    return filter.needBroadphaseCollision(proxy, me.getBroadphaseHandle());
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                           : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                 result.m_hitNormalLocal;
    if (n.dot(dir) > -kGrazing) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
  }
  const PairFilter& filter;
  btCollisionObject& me;
  btVector3 dir;
};

struct Side {
  const ObjectRecord* owner = nullptr;
  bool trigger = false;
  bool hasBody = false;
  bool dynamic = false;
};

Side sideOf(const btCollisionObject* o) {
  if (o->getUserIndex() == physics::kBodyObject) {
    const auto* r = static_cast<const ObjectRecord*>(o->getUserPointer());
    return {r, false, true, r->dynamic};
  }
  if (o->getUserIndex() == physics::kColliderObject) {
    const auto* c = static_cast<const ColliderRecord*>(o->getUserPointer());
    return {c->owner, c->desc.isTrigger, c->owner->rigidbody != nullptr, false};
  }
  return {};
}

// The body's frame sits at the object's pivot, moved by the body's offset.
btTransform bodyPose(const ObjectRecord& r, const Vec3& position, const Quat& rotation) {
  return toBt(position + rotation * r.bodyOffset, rotation);
}

void dispatchTo(SceneObject& target, SceneObject& other, void (Component::*callback)(SceneObject&),
                const char* name) {
  // Callbacks may add components; walk by index and re-read the size.
  const auto& list = target.components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (c->isActiveAndEnabled()) guardedCall(*c, name, [&] { (c->*callback)(other); });
  }
}

}  // namespace

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const Side a = sideOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const Side b = sideOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a.owner || !b.owner || a.owner == b.owner) return false;
  if (!impl_.collidesByLayers(a.owner->layer, b.owner->layer)) return false;
  if (a.trigger || b.trigger) return a.hasBody || b.hasBody;
  return a.dynamic || b.dynamic;
}

// --- construction ---------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& owner) : self(owner), engine(owner.engine()), filter(*this) {
  layerMasks.fill(0xFFFFFFFFu);
  configuration = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  // Static colliders settle into the broadphase's tree of still objects, which is rebalanced in
  // full in the step they arrive (rays walk it); their bounds change only when code moves them.
  broadphase->m_fupdates = 100;
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  this->world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          configuration.get());
  this->world->setGravity(toBt(gravity));
  this->world->setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
  for (auto& r : objects) teardown(*r);
  objects.clear();
  world.reset();
}

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), impl_(std::make_unique<Impl>(*this)) {
  // Colliders and bodies that went live before the world was installed join now.
  for (SceneObject* object : engine.allObjects())
    for (const auto& component : object->components()) {
      if (!component->isActiveAndEnabled()) continue;
      if (auto* c = dynamic_cast<Collider*>(component.get())) add(*c);
      if (auto* b = dynamic_cast<Rigidbody*>(component.get())) add(*b);
    }
}

PhysicsWorld::~PhysicsWorld() {
  for (auto& r : impl_->objects) {
    impl_->teardown(*r);
    for (auto& c : r->colliders) {
      c->collider->record_ = nullptr;
      c->collider->world_ = nullptr;
    }
    if (r->rigidbody) {
      r->rigidbody->record_ = nullptr;
      r->rigidbody->world_ = nullptr;
    }
  }
}

PhysicsWorld& PhysicsWorld::of(Engine& engine) {
  return engine.service<PhysicsWorld>();
}
PhysicsWorld* PhysicsWorld::find(Engine& engine) {
  return engine.findService<PhysicsWorld>();
}

Vec3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(const Vec3& gravity) {
  if (!finite(gravity)) {
    engine_.log().warning("physics: gravity must be finite; keeping the old value");
    return;
  }
  impl_->gravity = gravity;
  impl_->world->setGravity(toBt(gravity));
}

void PhysicsWorld::setLayerCollision(int a, int b, bool collide) {
  if (a < 0 || a > 31 || b < 0 || b > 31) {
    engine_.log().warning("physics: setLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                          "): layers run 0..31; ignored");
    return;
  }
  auto& m = impl_->layerMasks;
  const std::uint32_t before = m[a];
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  if (m[a] != before) impl_->layersChanged = true;
}

bool PhysicsWorld::layersCollide(int a, int b) const {
  if (a < 0 || a > 31 || b < 0 || b > 31) return false;
  return impl_->collidesByLayers(a, b);
}

std::size_t PhysicsWorld::colliderCount() const {
  return impl_->colliderCount;
}
std::size_t PhysicsWorld::bodyCount() const {
  return impl_->bodyCount;
}
std::size_t PhysicsWorld::contactCount() const {
  return impl_->contacts.size();
}

// --- registration ---------------------------------------------------------------------------

ObjectRecord& PhysicsWorld::Impl::recordFor(SceneObject& object) {
  if (auto it = byObject.find(&object); it != byObject.end()) return *it->second;
  auto record = std::make_unique<ObjectRecord>();
  record->object = &object;
  record->transform = &object.transform();
  record->id = nextObjectId++;
  ObjectRecord& r = *record;
  objects.push_back(std::move(record));
  byObject.emplace(&object, &r);
  return r;
}

void PhysicsWorld::Impl::eraseIfEmpty(ObjectRecord& r) {
  if (!r.colliders.empty() || r.rigidbody) return;
  teardown(r);
  byObject.erase(r.object);
  std::erase_if(objects, [&](const auto& p) { return p.get() == &r; });
}

void PhysicsWorld::add(Collider& collider) {
  if (collider.record_) return;
  ObjectRecord& r = impl_->recordFor(collider.object());
  impl_->teardown(r);
  if (collider.serial_ == 0) collider.serial_ = impl_->nextSerial++;
  auto record = std::make_unique<ColliderRecord>();
  record->collider = &collider;
  record->owner = &r;
  record->serial = collider.serial_;
  collider.record_ = record.get();
  collider.world_ = this;
  r.colliders.push_back(std::move(record));
  ++impl_->colliderCount;
}

void PhysicsWorld::remove(Collider& collider) {
  ColliderRecord* record = collider.record_;
  if (!record) return;
  ObjectRecord& r = *record->owner;
  impl_->teardown(r);
  collider.record_ = nullptr;
  collider.world_ = nullptr;
  std::erase_if(r.colliders, [&](const auto& p) { return p.get() == record; });
  --impl_->colliderCount;
  impl_->eraseIfEmpty(r);
}

void PhysicsWorld::changed(Collider& collider) {
  if (collider.record_) impl_->teardown(*collider.record_->owner);
}

void PhysicsWorld::add(Rigidbody& body) {
  if (body.record_) return;
  ObjectRecord& r = impl_->recordFor(body.object());
  if (r.rigidbody) {
    engine_.log().warning("Rigidbody on '" + body.object().path() +
                          "': the object already has a live Rigidbody; this one is ignored");
    impl_->eraseIfEmpty(r);
    return;
  }
  impl_->teardown(r);
  r.rigidbody = &body;
  body.record_ = &r;
  body.world_ = this;
  ++impl_->bodyCount;
}

void PhysicsWorld::remove(Rigidbody& body) {
  ObjectRecord* r = body.record_;
  if (!r) return;
  impl_->teardown(*r);
  r->rigidbody = nullptr;
  body.record_ = nullptr;
  body.world_ = nullptr;
  --impl_->bodyCount;
  impl_->eraseIfEmpty(*r);
}

void PhysicsWorld::changed(Rigidbody& body) {
  if (body.record_) impl_->teardown(*body.record_);
}

Vec3 PhysicsWorld::velocityOf(const Rigidbody& body, bool angular) const {
  const ObjectRecord* r = body.record_;
  if (r && r->body) return toVec3(angular ? r->body->getAngularVelocity() : r->body->getLinearVelocity());
  return angular ? body.angularVelocity_ : body.velocity_;
}

void PhysicsWorld::setVelocityOf(Rigidbody& body, const Vec3& velocity, bool angular) {
  if (!finite(velocity)) {
    engine_.log().warning("Rigidbody on '" + body.object().path() + "': velocity must be finite; ignored");
    return;
  }
  ObjectRecord* r = body.record_;
  if (r && r->body && !r->dynamic) return;
  (angular ? body.angularVelocity_ : body.velocity_) = velocity;
  if (r && r->body) {
    if (angular) {
      // Frozen axes hold even against a velocity set by code.
      r->body->setAngularVelocity(toBt(velocity) * r->body->getAngularFactor());
    } else {
      r->body->setLinearVelocity(toBt(velocity));
    }
  }
}

// --- building and following -----------------------------------------------------------------

void PhysicsWorld::Impl::teardown(ObjectRecord& r) {
  ++queryGeneration;
  if (!r.built) return;
  if (r.body) {
    if (r.rigidbody) {
      r.rigidbody->velocity_ = r.dynamic ? toVec3(r.body->getLinearVelocity()) : Vec3(0.0f);
      r.rigidbody->angularVelocity_ = r.dynamic ? toVec3(r.body->getAngularVelocity()) : Vec3(0.0f);
    }
    world->removeRigidBody(r.body.get());
    r.body.reset();
  }
  r.compound.reset();
  for (auto& c : r.colliders) {
    if (c->standalone) {
      world->removeCollisionObject(c->standalone.get());
      c->standalone.reset();
    }
    c->inBody = false;
  }
  r.hasInjection = false;
  r.built = false;
}

void PhysicsWorld::Impl::build(ObjectRecord& r) {
  ++queryGeneration;
  Transform& t = *r.transform;
  r.position = t.position();
  r.rotation = t.rotation();
  r.scale = t.lossyScale();
  r.layer = r.object->layer();
  r.stamp = t.changeStamp();
  Rigidbody* rb = r.rigidbody;
  for (auto& c : r.colliders) buildShape(*c, r.scale, rb != nullptr, engine.log());
  const btTransform pose = toBt(r.position, r.rotation);

  if (rb) {
    const BodyDesc bd = rb->desc();
    r.bodyDesc = bd;
    r.dynamic = !bd.isKinematic;
    r.character = r.dynamic && bd.characterMotion;
    r.allFrozen = bd.freezeRotationX && bd.freezeRotationY && bd.freezeRotationZ;
    float mass = bd.mass;
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
      if (r.dynamic)
        engine.log().warning("Rigidbody on '" + r.object->path() + "': mass " + std::to_string(mass) +
                             " is not a positive number; using " + std::to_string(kTinyMass));
      mass = kTinyMass;
    }
    ColliderRecord* single = nullptr;
    int solids = 0;
    for (auto& c : r.colliders) {
      if (!c->shape || c->desc.isTrigger) continue;
      c->inBody = true;
      single = c.get();
      ++solids;
    }
    btCollisionShape* shape = nullptr;
    r.bodyOffset = Vec3(0.0f);
    if (solids == 1 && single->shape->isConvex()) {
      shape = single->shape.get();
      r.bodyOffset = single->localCenter;
    } else {
      r.compound = std::make_unique<btCompoundShape>(false);
      for (auto& c : r.colliders)
        if (c->inBody)
          r.compound->addChildShape(btTransform(btQuaternion::getIdentity(), toBt(c->localCenter)),
                                    c->shape.get());
      shape = r.compound.get();
    }
    btVector3 inertia(0, 0, 0);
    if (r.dynamic && solids > 0) shape->calculateLocalInertia(mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(r.dynamic ? mass : 0.0f, nullptr, shape, inertia);
    info.m_startWorldTransform = bodyPose(r, r.position, r.rotation);
    info.m_linearDamping = dampingFor(bd.drag);
    info.m_angularDamping = dampingFor(bd.angularDrag);
    info.m_friction = r.character ? 0.0f : 0.5f;
    info.m_restitution = 0.0f;
    r.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *r.body;
    if (!r.dynamic) body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setActivationState(DISABLE_DEACTIVATION);
    body.setAngularFactor(btVector3(bd.freezeRotationX ? 0.0f : 1.0f, bd.freezeRotationY ? 0.0f : 1.0f,
                                    bd.freezeRotationZ ? 0.0f : 1.0f));
    if (!bd.useGravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body.setUserPointer(&r);
    body.setUserIndex(physics::kBodyObject);
    if (r.dynamic) {
      body.setLinearVelocity(toBt(rb->velocity_));
      body.setAngularVelocity(toBt(rb->angularVelocity_) * body.getAngularFactor());
      if (shape->isConvex()) {
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const float inner = 0.5f * (hi - lo).minAxis();
        // Walkers sweep their own moves (startCharacterMoves).
        if (!r.character && inner > 0.0f) {
          // Fast bodies sweep a sphere well inside their shape, so that thin walls still stop them.
          body.setCcdMotionThreshold(0.5f * inner);
          body.setCcdSweptSphereRadius(0.8f * inner);
        }
      }
    } else {
      rb->velocity_ = Vec3(0.0f);
      rb->angularVelocity_ = Vec3(0.0f);
    }
    world->addRigidBody(&body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    body.setGravity(bd.useGravity ? toBt(gravity) : btVector3(0, 0, 0));
    r.resolved = r.position;
  }

  for (auto& c : r.colliders) {
    if (!c->shape || c->inBody) continue;
    c->standalone = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *c->standalone;
    o.setCollisionShape(c->shape.get());
    o.setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), toBt(c->localCenter)));
    int flags = o.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
    flags |= rb ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c->desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    o.setCollisionFlags(flags);
    // Static colliders sleep: the world leaves their bounds alone until code moves them.
    o.setActivationState(rb ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    o.setUserPointer(c.get());
    o.setUserIndex(physics::kColliderObject);
    world->addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  updatePoses(r);
  r.built = true;
}

void PhysicsWorld::Impl::updatePoses(ObjectRecord& r) {
  const glm::mat3 rot = glm::mat3_cast(r.rotation);
  const btTransform pose = toBt(r.position, r.rotation);
  for (auto& c : r.colliders) {
    c->worldRotation = rot;
    c->worldCenter = r.position + r.rotation * c->localCenter;
    if (c->standalone) {
      c->standalone->setWorldTransform(pose * btTransform(btQuaternion::getIdentity(), toBt(c->localCenter)));
      world->updateSingleAabb(c->standalone.get());
    }
  }
}

void PhysicsWorld::Impl::follow(ObjectRecord& r) {
  Transform& t = *r.transform;
  if (t.lossyScale() != r.scale) {
    teardown(r);
    build(r);
    return;
  }
  r.stamp = t.changeStamp();
  r.position = t.position();
  r.rotation = t.rotation();
  if (!r.rigidbody) ++queryGeneration;
  if (r.body) {
    const btTransform pose = bodyPose(r, r.position, r.rotation);
    r.body->setWorldTransform(pose);
    if (r.dynamic) {
      r.body->setInterpolationWorldTransform(pose);
      if (!r.character) r.resolved = r.position;
    }
    world->updateSingleAabb(r.body.get());
  }
  updatePoses(r);
}

void PhysicsWorld::Impl::sync() {
  for (auto& r : objects) {
    if (!r->built) {
      build(*r);
    } else if (r->transform->changeStamp() != r->stamp) {
      follow(*r);
    }
  }
}

void PhysicsWorld::Impl::pollChanges() {
  if (layersChanged) {
    // Pairs were admitted under the old matrix; rejoining the world re-admits them.
    for (auto& r : objects) teardown(*r);
    layersChanged = false;
  }
  for (auto& r : objects) {
    if (!r->built) continue;
    bool stale = r->object->layer() != r->layer || (r->rigidbody && r->rigidbody->desc() != r->bodyDesc);
    for (auto& c : r->colliders) stale = stale || c->collider->shapeDesc() != c->desc;
    if (stale) teardown(*r);
  }
}

// --- the step -------------------------------------------------------------------------------

float PhysicsWorld::Impl::sweep(const ObjectRecord& r, const Vec3& from, const Vec3& to) {
  const Vec3 move = to - from;
  const float length = glm::length(move);
  if (!(length > 0.0f)) return 1.0f;
  CharacterSweep cb(filter, *r.body, toBt(move / length));
  const btTransform a = bodyPose(r, from, r.rotation), b = bodyPose(r, to, r.rotation);
  const btCollisionShape* shape = r.body->getCollisionShape();
  if (shape->isConvex()) {
    world->convexSweepTest(static_cast<const btConvexShape*>(shape), a, b, cb);
  } else if (r.compound) {
    for (int i = 0; i < r.compound->getNumChildShapes(); ++i) {
      const btCollisionShape* child = r.compound->getChildShape(i);
      if (!child->isConvex()) continue;
      const btTransform& local = r.compound->getChildTransform(i);
      world->convexSweepTest(static_cast<const btConvexShape*>(child), a * local, b * local, cb);
    }
  }
  return cb.m_closestHitFraction;
}

void PhysicsWorld::Impl::startCharacterMoves(float dt) {
  const float teleport2 = kCharacterTeleportDistance * kCharacterTeleportDistance;
  for (auto& rp : objects) {
    ObjectRecord& r = *rp;
    r.hasInjection = false;
    if (!r.body || !r.character) continue;
    const Vec3 delta = r.position - r.resolved;
    if (glm::dot(delta, delta) > teleport2) {
      r.resolved = r.position;  // already teleported when the move was followed
      continue;
    }
    if (delta == Vec3(0.0f)) continue;
    // The free part of the move is made at once; what is left, from the first thing in the way,
    // goes to the solver as velocity, so it stops at walls and slides along them.
    const float length = glm::length(delta);
    const Vec3 dir = delta / length;
    const float free = std::max(0.0f, sweep(r, r.resolved, r.position) * length - kCharacterSkin);
    const Vec3 start = r.resolved + dir * std::min(free, length);
    const btTransform pose = bodyPose(r, start, r.rotation);
    r.body->setWorldTransform(pose);
    r.body->setInterpolationWorldTransform(pose);
    r.ownVelocity = toVec3(r.body->getLinearVelocity());
    r.injected = (r.position - start) / dt;
    r.body->setLinearVelocity(toBt(r.ownVelocity + r.injected));
    r.hasInjection = true;
    world->updateSingleAabb(r.body.get());
  }
}

void PhysicsWorld::Impl::writeBack(float dt) {
  for (auto& rp : objects) {
    ObjectRecord& r = *rp;
    if (!r.body || !r.dynamic) continue;
    btRigidBody& body = *r.body;
    if (r.hasInjection) {
      // Take the move back out: sideways the velocity is what it was, upwards it keeps gravity and
      // floor contact but neither the move nor a recoil from a blocked move.
      const Vec3 v = toVec3(body.getLinearVelocity());
      const float expected = r.ownVelocity.y + (r.bodyDesc.useGravity ? gravity.y * dt : 0.0f);
      const float vy = std::clamp(v.y - r.injected.y, std::min(expected, v.y), std::max(expected, v.y));
      body.setLinearVelocity(btVector3(r.ownVelocity.x, vy, r.ownVelocity.z));
      r.hasInjection = false;
    }
    const btTransform& pose = body.getWorldTransform();
    const Quat q = r.allFrozen ? r.rotation : glm::normalize(toQuat(pose.getRotation()));
    const Vec3 p = toVec3(pose.getOrigin()) - q * r.bodyOffset;
    Transform& t = *r.transform;
    if (p != r.position) t.setPosition(p);
    if (q != r.rotation) t.setRotation(q);
    r.position = t.position();
    r.rotation = t.rotation();
    r.stamp = t.changeStamp();
    r.resolved = r.position;
    world->updateSingleAabb(&body);
    updatePoses(r);
  }
}

void PhysicsWorld::Impl::collectContacts() {
  contacts.beginStep();
  btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
  for (int i = 0; i < pairs.size(); ++i) {
    auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    const Side sa = sideOf(a);
    const Side sb = sideOf(b);
    if (!sa.owner || !sb.owner || (!sa.trigger && !sb.trigger)) continue;
    TouchTest test;
    world->contactPairTest(a, b, test);
    if (!test.touching) continue;
    contacts.addOverlap(sa.owner->id, *sa.owner->object, sb.owner->id, *sb.owner->object);
  }
}

void PhysicsWorld::simulate(Engine& /*engine*/, float fixedDelta) {
  if (!(fixedDelta > 0.0f)) return;
  Impl& m = *impl_;
  m.pollChanges();
  m.sync();
  m.startCharacterMoves(fixedDelta);
  m.world->stepSimulation(fixedDelta, 0, fixedDelta);
  m.writeBack(fixedDelta);
  // Children of moved bodies and trigger colliders riding on them follow before contacts.
  m.sync();
  m.collectContacts();
  m.contacts.deliver();
}

void PhysicsWorld::objectDestroyed(SceneObject& object) {
  impl_->contacts.objectDestroyed(object);
}

// --- contacts -------------------------------------------------------------------------------

void PhysicsWorld::dispatchTriggerEnter(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerEnter, "onTriggerEnter");
  dispatchTo(b, a, &Component::onTriggerEnter, "onTriggerEnter");
}

void PhysicsWorld::dispatchTriggerStay(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerStay, "onTriggerStay");
  dispatchTo(b, a, &Component::onTriggerStay, "onTriggerStay");
}

void PhysicsWorld::dispatchTriggerExit(SceneObject& a, SceneObject& b) {
  dispatchTo(a, b, &Component::onTriggerExit, "onTriggerExit");
  dispatchTo(b, a, &Component::onTriggerExit, "onTriggerExit");
}

}  // namespace engine

// Transform math; world values are cached and recomputed lazily after a change up the chain.
#include "engine/core/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace engine {

// Looked up through the owner on each call, so no parent pointer is kept here that could go stale.
// Null means this transform is a root.
const Transform* Transform::parent() const {
  const SceneObject* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

namespace {
// One counter per thread, as an engine runs on one thread; only its order matters, and a
// generation is compared only with others of the same chain.
std::uint64_t nextGeneration() {
  thread_local std::uint64_t counter = 0;
  // Incrementing before returning makes the first generation 1, so a new transform's
  // cachedGeneration_ of 0 never matches and its first read computes the matrix.
  return ++counter;
}
}  // namespace

Transform::Transform(SceneObject& owner) : owner_(owner), generation_(nextGeneration()) {}

thread_local std::uint64_t Transform::anyChangeStamp_ = 1;

void Transform::markDirty() {
  ++anyChangeStamp_;
  generation_ = nextGeneration();
}

// The newest generation from here to the root, read without touching the cached matrices. With 5
// here, 9 on the parent and 7 above it, the result is 9.
std::uint64_t Transform::changeStamp() const {
  std::uint64_t g = generation_;
  for (const Transform* p = parent(); p; p = p->parent()) g = std::max(g, p->generation_);
  return g;
}

void Transform::setLocalPosition(const Vec3& p) {
  localPosition_ = p;
  markDirty();
}
void Transform::setLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  markDirty();
}
void Transform::setLocalScale(const Vec3& s) {
  localScale_ = s;
  markDirty();
}

const Mat4& Transform::localToWorldMatrix() const {
  const Transform* p = parent();
  // The parent's cache is brought up to date first, so its generation is its chain's newest.
  const Mat4* parentWorld = p ? &p->localToWorldMatrix() : nullptr;
  // If this transform is at 4 and its parent's chain at 7, g is 7; a cache computed at 4 is then
  // rebuilt although nothing local changed.
  const std::uint64_t g = p ? std::max(generation_, p->cachedGeneration_) : generation_;
  if (g != cachedGeneration_) {
    // Applied right to left: scale, then rotation, then translation, so the position is not scaled
    // or turned by this transform's own values.
    const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                       glm::scale(Mat4(1.0f), localScale_);
    if (parentWorld) {
      world_ = *parentWorld * local;
      // Kept beside the matrix because scale is mixed into the matrix axes. Normalizing stops
      // rounding errors from building up along deep chains.
      worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
    } else {
      world_ = local;
      worldRotation_ = localRotation_;
    }
    cachedGeneration_ = g;
  }
  return world_;
}

Vec3 Transform::position() const {
  return Vec3(localToWorldMatrix()[3]);
}

Quat Transform::rotation() const {
  // Called for its side effect: it refreshes worldRotation_ together with the matrix.
  localToWorldMatrix();
  return worldRotation_;
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  return p ? p->lossyScale() * localScale_ : localScale_;
}

void Transform::setPosition(const Vec3& p) {
  if (const Transform* par = parent()) {
    setLocalPosition(Vec3(glm::inverse(par->localToWorldMatrix()) * Vec4(p, 1.0f)));
  } else {
    setLocalPosition(p);
  }
}

void Transform::setRotation(const Quat& q) {
  if (const Transform* par = parent()) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    setLocalRotation(glm::inverse(par->rotation()) * q);
  } else {
    setLocalRotation(q);
  }
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
  if (const Transform* par = parent()) {
    // Writes the fields directly instead of using the setters, so markDirty runs once. The
    // parent's values don't depend on this transform, so neither result is affected by the other
    // write.
    localPosition_ = Vec3(glm::inverse(par->localToWorldMatrix()) * Vec4(p, 1.0f));
    localRotation_ = glm::normalize(glm::inverse(par->rotation()) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  markDirty();
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
  const Vec3 dir = target - position();
  // Compares the squared length, so targets closer than about 1e-6 units give no usable direction
  // and leave the rotation as it was.
  if (glm::dot(dir, dir) < 1e-12f) return;
  setRotation(lookRotation(dir, worldUp));
}

Vec3 Transform::transformPoint(const Vec3& local) const {
  return Vec3(localToWorldMatrix() * Vec4(local, 1.0f));
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(world, 1.0f));
}

}  // namespace engine

// Position, rotation and scale of a scene object, local to its parent, with cached world values.
#pragma once

#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class SceneObject;

class Transform {
 public:
  explicit Transform(SceneObject& owner);

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void setLocalPosition(const Vec3& p);
  void setLocalRotation(const Quat& q);
  void setLocalScale(const Vec3& s);
  void setLocalEulerAngles(const Vec3& degrees) { setLocalRotation(quatFromEuler(degrees)); }
  Vec3 localEulerAngles() const { return eulerFromQuat(localRotation_); }

  Vec3 position() const;
  Quat rotation() const;
  // Scale in world space, ignoring any skew that rotated parents may add.
  Vec3 lossyScale() const;
  void setPosition(const Vec3& p);
  void setRotation(const Quat& q);
  // Both at once: the same values as setPosition then setRotation, one change for the subtree.
  void setPositionAndRotation(const Vec3& p, const Quat& q);
  Vec3 eulerAngles() const { return eulerFromQuat(rotation()); }
  void setEulerAngles(const Vec3& degrees) { setRotation(quatFromEuler(degrees)); }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  // Moves in world space.
  void translate(const Vec3& delta) { setPosition(position() + delta); }
  // Turns the forward axis to `target`, with the up axis as close to `worldUp` as possible.
  void lookAt(const Vec3& target, const Vec3& worldUp = {0, 1, 0});

  const Mat4& localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  Vec3 transformPoint(const Vec3& local) const;
  Vec3 inverseTransformPoint(const Vec3& world) const;
  Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
  Vec3 inverseTransformDirection(const Vec3& world) const { return glm::inverse(rotation()) * world; }

  // Grows whenever this transform's world pose changes, also through a parent; lets physics
  // and rendering notice moves made by code. Costs a walk up the parent chain.
  std::uint64_t changeStamp() const;
  // Bumped whenever any transform of this thread changes: a query that saw no change since its
  // last look can skip checking every transform it follows.
  static std::uint64_t anyChangeStamp() { return anyChangeStamp_; }

 private:
  friend class SceneObject;
  // A change of the local values (or of the parent): a new generation, newer than every other.
  void markDirty();
  const Transform* parent() const;

  SceneObject& owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  // Generations instead of a walk down the subtree on every change: the world values are those of
  // the newest generation in the chain to the root, and they are recomputed on a read when that
  // differs from the one they were computed at.
  std::uint64_t generation_;
  mutable std::uint64_t cachedGeneration_ = 0;
  mutable Mat4 world_{1.0f};
  mutable Quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  static thread_local std::uint64_t anyChangeStamp_;
};

}  // namespace engine

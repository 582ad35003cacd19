// A box collider: an oriented box around the collider's centre.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  static void describe(TypeBuilder<BoxCollider>& t) {
    describeCommon(t);
    t.field("size", &BoxCollider::size_);
  }

  // Full edge lengths in local units; negative components count by their size.
  const Vec3& size() const { return size_; }
  void setSize(const Vec3& size) {
    size_ = size;
    shapeChanged();
  }

  ShapeDesc shapeDesc() const override {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Box;
    d.isTrigger = isTrigger_;
    d.center = center_;
    d.size = size_;
    return d;
  }

 private:
  Vec3 size_{1.0f};
};

}  // namespace engine

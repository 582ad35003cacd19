// A sphere collider; its radius scales with the largest component of the object's scale.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  static void describe(TypeBuilder<SphereCollider>& t) {
    describeCommon(t);
    t.field("radius", &SphereCollider::radius_);
  }

  float radius() const { return radius_; }
  void setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
  }

  ShapeDesc shapeDesc() const override {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Sphere;
    d.isTrigger = isTrigger_;
    d.center = center_;
    d.radius = radius_;
    return d;
  }

 private:
  float radius_ = 0.5f;
};

}  // namespace engine

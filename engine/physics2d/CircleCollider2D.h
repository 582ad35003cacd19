// A circle collider in the X-Y plane.
#pragma once

#include "engine/physics2d/Collider2D.h"

namespace engine {

class CircleCollider2D : public Collider2D {
 public:
  static constexpr const char* kTypeName = "CircleCollider2D";
  static void describe(TypeBuilder<CircleCollider2D>& t) {
    describeCommon(t);
    t.field("radius", &CircleCollider2D::radius_);
  }

  // In local units, scaled by the larger of the object's X and Y scale; a radius of 0 or less
  // has no shape.
  float radius() const { return radius_; }
  void setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
  }

  Shape2D shape() const override {
    Shape2D s;
    s.kind = Shape2D::Kind::Circle;
    s.isTrigger = isTrigger_;
    s.offset = offset_;
    s.radius = radius_;
    return s;
  }

 private:
  float radius_ = 0.5f;
};

}  // namespace engine

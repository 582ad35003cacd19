// A capsule collider: a cylinder with half-sphere caps along one local axis. The height runs end
// to end, caps included; a height below twice the radius gives a sphere.
#pragma once

#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  static void describe(TypeBuilder<CapsuleCollider>& t) {
    describeCommon(t);
    t.field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
  }

  enum Axis : int { X = 0, Y = 1, Z = 2 };

  float radius() const { return radius_; }
  void setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
  }
  float height() const { return height_; }
  void setHeight(float height) {
    height_ = height;
    shapeChanged();
  }
  // The local axis the capsule runs along: 0 X, 1 Y (default), 2 Z. Other values are reported
  // when the shape is built and Y is used.
  int direction() const { return direction_; }
  void setDirection(int axis) {
    direction_ = axis;
    shapeChanged();
  }

  ShapeDesc shapeDesc() const override {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Capsule;
    d.isTrigger = isTrigger_;
    d.center = center_;
    d.radius = radius_;
    d.height = height_;
    d.direction = direction_;
    return d;
  }

 private:
  float radius_ = 0.5f;
  float height_ = 2.0f;
  int direction_ = Y;
};

}  // namespace engine

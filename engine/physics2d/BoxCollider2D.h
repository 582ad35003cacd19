// A rectangle collider in the X-Y plane.
#pragma once

#include "engine/physics2d/Collider2D.h"

namespace engine {

class BoxCollider2D : public Collider2D {
 public:
  static constexpr const char* kTypeName = "BoxCollider2D";
  static void describe(TypeBuilder<BoxCollider2D>& t) {
    describeCommon(t);
    t.field("size", &BoxCollider2D::size_);
  }

  // Full edge lengths in local units; negative components count by their size, and a box with
  // no width or no height has no shape (nothing meets it).
  const Vec2& size() const { return size_; }
  void setSize(const Vec2& size) {
    size_ = size;
    shapeChanged();
  }

  Shape2D shape() const override {
    Shape2D s;
    s.kind = Shape2D::Kind::Box;
    s.isTrigger = isTrigger_;
    s.offset = offset_;
    s.size = size_;
    return s;
  }

 private:
  Vec2 size_{1.0f};
};

}  // namespace engine

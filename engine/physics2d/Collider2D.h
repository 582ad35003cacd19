// Base of the 2D collider components: a shape in the X-Y plane of its object, on the object's
// layer, found by 2D ray casts while it is active and enabled.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Physics2DWorld;

// What a 2D collider asks the world to build, in the object's local units (the world applies the
// object's scale in X and Y).
struct Shape2D {
  enum class Kind : std::uint8_t { Box, Circle };
  Kind kind = Kind::Box;
  bool isTrigger = false;
  Vec2 offset{0.0f};
  Vec2 size{1.0f};      // box: full edge lengths
  float radius = 0.5f;  // circle
  bool operator==(const Shape2D&) const = default;
};

// The object is seen flat: its world X and Y, its turn about Z and its scale in X and Y; its Z
// plays no part. 2D colliders are fixed shapes for queries: nothing simulates or pushes them, and
// they follow their transforms (moves made by code are seen by the next query).
class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return isTrigger_; }
  void setTrigger(bool on);
  // Centre of the shape in the object's local X-Y.
  const Vec2& offset() const { return offset_; }
  void setOffset(const Vec2& offset);

  // True while the 2D world holds this collider.
  bool inWorld() const { return world_ != nullptr; }

  virtual Shape2D shape() const = 0;
  // Reflection wrote a field (scene loading, tools): the shape is rebuilt as after a setter.
  void fieldWritten() { shapeChanged(); }

  void onEnable() override;
  void onDisable() override;

 protected:
  template <class T>
  static void describeCommon(TypeBuilder<T>& t) {
    t.field("isTrigger", static_cast<bool T::*>(&Collider2D::isTrigger_))
        .field("offset", static_cast<Vec2 T::*>(&Collider2D::offset_));
  }
  // Concrete colliders call this from their setters.
  void shapeChanged();

  bool isTrigger_ = false;
  Vec2 offset_{0.0f};

 private:
  friend class Physics2DWorld;
  Physics2DWorld* world_ = nullptr;
};

}  // namespace engine

// 2D colliders join their engine's 2D world while they are active and enabled.
#include "engine/physics2d/Collider2D.h"

#include "engine/physics2d/Physics2DWorld.h"

namespace engine {

Collider2D::~Collider2D() {
  if (world_) world_->remove(*this);
}

void Collider2D::setTrigger(bool on) {
  isTrigger_ = on;
  shapeChanged();
}

void Collider2D::setOffset(const Vec2& offset) {
  offset_ = offset;
  shapeChanged();
}

void Collider2D::shapeChanged() {
  if (world_) world_->changed(*this);
}

void Collider2D::onEnable() {
  Physics2DWorld::install(engine()).add(*this);
}

void Collider2D::onDisable() {
  if (world_) world_->remove(*this);
}

}  // namespace engine

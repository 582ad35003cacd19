// Light registration and direction.
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderList.h"

namespace engine {

// Gives the light's unit direction from its object's forward axis and keeps it in the engine's
// render list while enabled.
Vec3 Light::direction() const {
  return glm::normalize(object().transform().forward());
}

void Light::onEnable() {
  RenderList::of(engine()).lights.add(this);
}
void Light::onDisable() {
  RenderList::of(engine()).lights.remove(this);
}

}  // namespace engine

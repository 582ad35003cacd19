// The scene's sun: a directional light along its object's forward axis, and the ambient light
// that fills the shadows. The first active light is used; without one a default sun shines.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Light : public Component {
 public:
  static constexpr const char* kTypeName = "Light";
  static void describe(TypeBuilder<Light>& t) {
    t.field("color", &Light::color).field("intensity", &Light::intensity).field("ambient", &Light::ambient);
  }

  Color color{1.0f, 0.97f, 0.92f, 1.0f};
  float intensity = 0.5f;
  Color ambient{0.52f, 0.53f, 0.58f, 1.0f};

  // The direction the light travels, in world space.
  Vec3 direction() const;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine

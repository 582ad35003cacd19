// A surface: colour with alpha and how it is shaded. Shared materials are assets named in scene
// files; a renderer makes its own instance the first time code asks to change its material.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"

namespace engine {

class Material : public Asset {
 public:
  explicit Material(std::string name = "Material", Color initialColor = Color(1.0f))
      : Asset(std::move(name)), color(initialColor) {}

  // A copy under a new name, for per-renderer instances.
  std::shared_ptr<Material> clone(std::string name) const;

  Color color{1.0f};
  // Flat colour without light: view cones, markers, glows.
  bool unlit = false;
  // Drawn in the transparent pass even at alpha 1 (alpha below 1 always is).
  bool transparent = false;
  // Both faces drawn, for flat meshes whose winding depends on how they were built.
  bool doubleSided = false;

  bool isTransparent() const { return transparent || color.a < 0.999f; }
};

}  // namespace engine

// A dark band along the border of a guard's view cone, so the cone reads on a light floor and
// does not rest on its colour alone. With the colour-blind-safe cone style ("ConeStyle" 1 in the
// progress store) the band is twice as wide and the cone itself is drawn blue, a hue every
// common kind of colour blindness tells from the red of an alert and the green of the zones.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace game {

class ConeOutline : public engine::Component {
 public:
  static constexpr const char* kTypeName = "ConeOutline";
  static void describe(engine::TypeBuilder<ConeOutline>& t);

  // The cone's renderer; its mesh is a fan from the guard (vertex 0) over the view points.
  engine::Ref<engine::MeshRenderer> source;
  float width = 0.12f;  // world units, inside the cone's border
  engine::Color color{0.42f, 0.28f, 0.0f, 1.0f};
  engine::Color colourBlindFill{0.2f, 0.5f, 1.0f, 0.6f};
  engine::Color colourBlindColor{0.03f, 0.06f, 0.2f, 1.0f};

  // The band for a fan's vertices (its border is vertex 0, 1, ..., n-1 and back), written into
  // `vertices` and `triangles`, which keep their capacity from call to call.
  static void buildBand(const std::vector<engine::Vec3>& fan, float width,
                        std::vector<engine::Vec3>& vertices, std::vector<std::uint32_t>& triangles);

  bool colourBlindStyle() const { return colourBlind_; }
  const std::shared_ptr<engine::Mesh>& mesh() const { return mesh_; }

  void start() override;
  void afterUpdate() override;

 private:
  std::shared_ptr<engine::Mesh> mesh_;
  std::uint64_t builtFrom_ = 0;
  std::uint64_t builtVersion_ = 0;
  bool colourBlind_ = false;
  std::vector<engine::Vec3> vertices_;
  std::vector<std::uint32_t> triangles_;
};

}  // namespace game

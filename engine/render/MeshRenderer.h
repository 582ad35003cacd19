// Draws a mesh with a material on its object. Without a material asset the renderer's own
// colour fields describe the surface, so a scene can colour a box in one line.
#pragma once

#include <memory>
#include <span>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  static constexpr const char* kTypeName = "MeshRenderer";
  static void describe(TypeBuilder<MeshRenderer>& t);

  std::shared_ptr<Mesh> mesh;
  // Shared by every renderer that names it; "material" in scene files.
  std::shared_ptr<Material> baseMaterial;
  // The surface when there is no shared material (read until an instance exists).
  Color color{1.0f};
  bool unlit = false;
  bool doubleSided = false;
  bool transparent = false;

  // This renderer's own material, made on first access as a copy of the shared material (or of
  // the colour fields), so changing it changes no other renderer.
  Material& material();
  // Every material instance of this renderer, in order (one per mesh; this engine's meshes have
  // a single part).
  std::span<const std::shared_ptr<Material>> materials();
  bool hasInstance() const { return static_cast<bool>(instance_); }

  // What the renderer draws with: the instance, else the shared material; nullptr means the
  // colour fields.
  const Material* drawMaterial() const { return instance_ ? instance_.get() : baseMaterial.get(); }
  Color drawColor() const;
  bool drawUnlit() const;
  bool drawDoubleSided() const;
  bool drawTransparent() const;

  // {"vertices", "triangles"}: the counts of the mesh it draws (null without one); with
  // `meshArrays` also "vertexArray" ([[x, y, z], ...]) and "triangleArray" (three indices a
  // triangle, flat).
  Json dumpState(const DumpOptions& options) const;

  void onEnable() override;
  void onDisable() override;

 private:
  std::shared_ptr<Material> instance_;
};

}  // namespace engine

// Procedural meshes: box, plane, sphere, capsule, cylinder and cone, built low-poly for a flat,
// readable look. Registered under those names so scene files can name them.
#pragma once

#include <memory>

#include "engine/core/Asset.h"
#include "engine/render/Mesh.h"

namespace engine {

// Centred on the origin; sizes in world units.
std::shared_ptr<Mesh> makeBox(const Vec3& size = Vec3(1.0f), std::string name = "Box");
// In the XZ plane facing +Y.
std::shared_ptr<Mesh> makePlane(const Vec2& size = Vec2(1.0f), std::string name = "Plane");
std::shared_ptr<Mesh> makeSphere(float radius = 0.5f, int segments = 16, int rings = 10,
                                 std::string name = "Sphere");
// Along Y; `height` includes both caps.
std::shared_ptr<Mesh> makeCapsule(float radius = 0.5f, float height = 2.0f, int segments = 14,
                                  std::string name = "Capsule");
// Along Y, closed at both ends.
std::shared_ptr<Mesh> makeCylinder(float radius = 0.5f, float height = 2.0f, int segments = 16,
                                   std::string name = "Cylinder");
// Base on y = 0, apex at y = height.
std::shared_ptr<Mesh> makeCone(float radius = 0.5f, float height = 1.0f, int segments = 16,
                               std::string name = "Cone");

// Adds "Box" (1x1x1), "Plane" (1x1), "Sphere" (diameter 1), "Capsule" (diameter 1, height 2),
// "Cylinder" (diameter 1, height 2) and "Cone" (diameter 1, height 1) unless already there.
void registerPrimitiveMeshes(AssetRegistry& assets);

}  // namespace engine

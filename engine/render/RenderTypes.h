// The drawing components, registered so scene files can name them, and the assets they use.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// MeshRenderer, Camera, Light, Figure.
void registerRenderTypes(TypeRegistry& types);
// The primitive meshes ("Box", "Plane", "Sphere", "Capsule", "Cylinder", "Cone"), unless assets of
// those names exist. Materials come from whoever runs the engine (the game's palette).
void registerRenderAssets(AssetRegistry& assets);

}  // namespace engine

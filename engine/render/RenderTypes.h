// The drawing components, registered so scene files can name them, and the assets they use.
#pragma once

#include "engine/core/Asset.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// MeshRenderer, Camera, Light, Figure.
void registerRenderTypes(TypeRegistry& types);
// The primitive meshes ("Box", "Plane", "Sphere", "Capsule", "Cylinder", "Cone") and the
// game's palette of shared materials (see RenderTypes.cpp), unless assets of those names exist.
void registerRenderAssets(AssetRegistry& assets);

}  // namespace engine

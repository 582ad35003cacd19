// Registration of the drawing components and the engine's own render assets. Materials are the
// game's: it fills the asset registry with its palette.
#include "engine/render/RenderTypes.h"

#include "engine/render/Camera.h"
#include "engine/render/Figure.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine {

void registerRenderTypes(TypeRegistry& types) {
  types.add<MeshRenderer>();
  types.add<Camera>();
  types.add<Light>();
  types.add<Figure>();
}

void registerRenderAssets(AssetRegistry& assets) {
  registerPrimitiveMeshes(assets);
}

}  // namespace engine

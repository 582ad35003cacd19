// Material copies.
#include "engine/render/Material.h"

namespace engine {

// Copies colour and shading flags into a separate material, so later changes to either leave the
// other alone.
std::shared_ptr<Material> Material::clone(std::string name) const {
  auto copy = std::make_shared<Material>(std::move(name), color);
  copy->unlit = unlit;
  copy->transparent = transparent;
  copy->doubleSided = doubleSided;
  return copy;
}

}  // namespace engine

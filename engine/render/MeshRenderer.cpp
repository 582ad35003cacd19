// Mesh renderers: material instances and registration with the engine's render list.
#include "engine/render/MeshRenderer.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderList.h"

namespace engine {

void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::baseMaterial)
      .field("color", &MeshRenderer::color)
      .field("unlit", &MeshRenderer::unlit)
      .field("doubleSided", &MeshRenderer::doubleSided)
      .field("transparent", &MeshRenderer::transparent);
}

Material& MeshRenderer::material() {
  if (!instance_) {
    const std::string name = object().name() + " (Instance)";
    if (baseMaterial) {
      instance_ = baseMaterial->clone(name);
    } else {
      instance_ = std::make_shared<Material>(name, color);
      instance_->unlit = unlit;
      instance_->doubleSided = doubleSided;
      instance_->transparent = transparent;
    }
  }
  return *instance_;
}

std::span<const std::shared_ptr<Material>> MeshRenderer::materials() {
  material();
  return {&instance_, 1};
}

Color MeshRenderer::drawColor() const {
  const Material* m = drawMaterial();
  return m ? m->color : color;
}
bool MeshRenderer::drawUnlit() const {
  const Material* m = drawMaterial();
  return m ? m->unlit : unlit;
}
bool MeshRenderer::drawDoubleSided() const {
  const Material* m = drawMaterial();
  return m ? m->doubleSided : doubleSided;
}
bool MeshRenderer::drawTransparent() const {
  const Material* m = drawMaterial();
  return m ? m->isTransparent() : (transparent || color.a < 0.999f);
}

void MeshRenderer::onEnable() {
  RenderList::of(engine()).renderers.add(this);
}
void MeshRenderer::onDisable() {
  RenderList::of(engine()).renderers.remove(this);
}

}  // namespace engine

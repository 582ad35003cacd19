// Mesh renderers: material instances and registration with the engine's render list.
#include "engine/render/MeshRenderer.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderList.h"

namespace engine {

// Binds scene fields to a renderer and settles which surface it draws with. The draw getters take
// the private instance if there is one, else the shared material, else the renderer's own fields.
// Calling material() creates that instance, after which edits to the shared material or the fields
// no longer affect this renderer. Enabling and disabling add it to and remove it from the engine's
// render list.
void MeshRenderer::describe(TypeBuilder<MeshRenderer>& t) {
  t.field("mesh", &MeshRenderer::mesh)
      .field("material", &MeshRenderer::baseMaterial)
      .field("color", &MeshRenderer::color)
      .field("unlit", &MeshRenderer::unlit)
      .field("doubleSided", &MeshRenderer::doubleSided)
      .field("transparent", &MeshRenderer::transparent);
}

Json MeshRenderer::dumpState(const DumpOptions& options) const {
  if (!mesh) return Json{{"vertices", nullptr}, {"triangles", nullptr}};
  Json state{{"vertices", mesh->vertexCount()}, {"triangles", mesh->triangleCount()}};
  // The full arrays are written only on request; otherwise the dump holds just the counts.
  if (options.meshArrays) {
    Json vertices = Json::array();
    for (const Vec3& v : mesh->vertices()) vertices.push_back(FieldCodec<Vec3>::write(v));
    state["vertexArray"] = std::move(vertices);
    state["triangleArray"] = mesh->triangles();
  }
  return state;
}

// The instance is made once and kept, so later calls return the same object and earlier edits
// persist.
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
  // Forces the instance to exist, so the span never holds a null pointer. It views the member
  // itself and is valid only as long as this renderer.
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
  // The field fallback uses the same 0.999 alpha limit as Material::isTransparent, so a surface
  // lands in the same pass before and after it gets an instance.
  return m ? m->isTransparent() : (transparent || color.a < 0.999f);
}

void MeshRenderer::onEnable() {
  RenderList::of(engine()).renderers.add(this);
}
void MeshRenderer::onDisable() {
  RenderList::of(engine()).renderers.remove(this);
}

}  // namespace engine

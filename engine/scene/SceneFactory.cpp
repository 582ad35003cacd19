// Scene definitions to live objects, with errors that say where.
#include "engine/scene/SceneFactory.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneError.h"

namespace engine {

struct SceneFactory::Pending {
  const ObjectDef* object;
  const ComponentDef* def;
  Component* component;
};

namespace {
// Resolves ids from the innermost template scope outwards: inside instance "e1", "mesh" is
// "e1.mesh" if that exists, else the top-level "mesh".
class ScopedContext : public LoadContext {
 public:
  ScopedContext(Engine& engine, const std::map<std::string, SceneObject*>& ids)
      : engine_(engine), ids_(ids) {}
  void setScope(const std::string& scope) { scope_ = scope; }

  SceneObject& resolveObject(const std::string& id) override {
    std::string scope = scope_;
    while (true) {
      if (auto it = ids_.find(scope + id); it != ids_.end()) return *it->second;
      if (scope.empty()) break;
      // Drop the innermost "x." of the scope.
      const auto cut = scope.rfind('.', scope.size() - 2);
      scope = cut == std::string::npos ? "" : scope.substr(0, cut + 1);
    }
    throw FieldError("no object with id '" + id + "' in this file");
  }
  std::shared_ptr<Asset> resolveAsset(const std::string& name) override {
    auto asset = engine_.assets().find(name);
    if (!asset) throw FieldError("no asset named '" + name + "'");
    return asset;
  }
  Engine& engine() override { return engine_; }

 private:
  Engine& engine_;
  const std::map<std::string, SceneObject*>& ids_;
  std::string scope_;
};
}  // namespace

void SceneFactory::create(const ObjectDef& def, Scene& scene, SceneObject* parent,
                          std::vector<Pending>& pending) {
  SceneObject& object = engine_.createObject(scene, def.name, parent);
  object.setTag(def.tag);
  object.setLayer(def.layer);
  object.setActive(def.active);
  object.transform().setLocalPosition(def.position);
  object.transform().setLocalEulerAngles(def.rotation);
  object.transform().setLocalScale(def.scale);
  if (!def.id.empty()) {
    if (!byId_.emplace(def.id, &object).second)
      throw SceneError(file_, def.label, "id", "the id is used twice");
  }
  for (const ComponentDef& c : def.components) {
    const TypeInfo* type = engine_.types().find(c.type);
    if (!type) throw SceneError(file_, def.label, c.type, "unknown component type '" + c.type + "'");
    if (!type->create) throw SceneError(file_, def.label, c.type, "this type cannot be created from a scene");
    // Check the field names now, before anything is set.
    for (const auto& [name, value] : c.fields.items())
      if (!type->field(name))
        throw SceneError(file_, def.label, c.type + "." + name, "unknown field of " + c.type);
    Component& component = object.addComponent(*type);
    component.setEnabled(c.enabled);
    pending.push_back({&def, &c, &component});
  }
  for (const ObjectDef& child : def.children) create(child, scene, &object, pending);
}

void SceneFactory::build(const SceneDefinition& def, Scene& scene) {
  file_ = def.file;
  byId_.clear();
  std::vector<Pending> pending;
  for (const ObjectDef& o : def.objects) create(o, scene, nullptr, pending);

  ScopedContext ctx(engine_, byId_);
  for (const Pending& p : pending) {
    ctx.setScope(p.def->scope);
    const TypeInfo& type = p.component->type();
    for (const auto& [name, value] : p.def->fields.items()) {
      try {
        type.field(name)->read(*p.component, value, ctx);
      } catch (const FieldError& e) {
        throw SceneError(file_, p.object->label, p.def->type + "." + name, e.what());
      } catch (const nlohmann::json::exception& e) {
        throw SceneError(file_, p.object->label, p.def->type + "." + name, e.what());
      }
    }
  }
}

}  // namespace engine

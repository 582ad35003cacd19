// Scene definitions to live objects, with errors that say where.
#include "engine/scene/SceneFactory.h"

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/scene/SceneError.h"

namespace engine {

struct SceneFactory::Pending {
  const ObjectDef* object;
  const ComponentDef* def;
  Component* component;
};

namespace {
// Codecs quote the value they refuse; a whole array of events in one line helps nobody.
std::string shortened(const std::string& message) {
  constexpr std::size_t kMax = 200;
  return message.size() <= kMax ? message : message.substr(0, kMax - 3) + "...";
}

// Where a component's errors point: its own entry, which may lie in a template's file.
std::string where(const ComponentDef& c, const std::string& file) {
  return c.origin.empty() ? file : c.origin;
}
std::string objectLabel(const ObjectDef& o, const ComponentDef& c) {
  return c.templateName.empty() ? o.label : o.label + " (template '" + c.templateName + "')";
}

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
    if (!type)
      throw SceneError(where(c, file_), objectLabel(def, c), c.type,
                       "unknown component type '" + c.type + "'");
    if (!type->create)
      throw SceneError(where(c, file_), objectLabel(def, c), c.type,
                       "this type cannot be created from a scene");
    // Check the field names now, before anything is set.
    for (const FieldValue& f : c.fields)
      if (!type->field(f.name))
        throw SceneError(where(c, file_), objectLabel(def, c), c.type + "." + f.name,
                         "unknown field of " + c.type);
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
    for (const FieldValue& f : p.def->fields) {
      const auto fail = [&](const std::string& what) {
        // An override is reported where it was written, in the scene; the rest at the component.
        if (!f.origin.empty())
          throw SceneError(f.origin, p.object->label, p.def->type + "." + f.name, shortened(what));
        throw SceneError(where(*p.def, file_), objectLabel(*p.object, *p.def), p.def->type + "." + f.name,
                         shortened(what));
      };
      try {
        type.field(f.name)->read(*p.component, *f.value, ctx);
      } catch (const FieldError& e) {
        fail(e.what());
      } catch (const nlohmann::json::exception& e) {
        fail(plainJsonMessage(e));
      } catch (const SceneError&) {
        throw;
      } catch (const std::exception& e) {
        fail(e.what());
      }
    }
  }
}

}  // namespace engine

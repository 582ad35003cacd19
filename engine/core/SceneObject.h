// A scene object: name, tag, layer, active flag, place in the hierarchy, transform, components.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Engine;
class Scene;
class TypeInfo;

class SceneObject : public Trackable {
 public:
  SceneObject(Scene& scene, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  int layer() const { return layer_; }
  // Layers run 0..31; other values are clamped.
  void setLayer(int layer) { layer_ = layer < 0 ? 0 : (layer > 31 ? 31 : layer); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Activating runs creation and enable callbacks of the subtree; deactivating runs disable
  // callbacks and ends the routines of every component that leaves the active state.
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  SceneObject* parent() const { return parent_; }
  // Moves this object under `parent` (nullptr: a root of its scene). Keeps the world pose when
  // `keepWorld` is true.
  void setParent(SceneObject* parent, bool keepWorld = true);
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  SceneObject* findChild(std::string_view name) const;
  // The descendant at a slash-separated path of child names below this object
  // ("Safe/CoinRow/Reward"); null when a step is missing. An empty path is this object.
  SceneObject* findDescendant(std::string_view path);
  // Slash-separated path from the root of its scene, e.g. "Canvas/Pause/Resume".
  std::string path() const;

  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  TypeRegistry& typeRegistry() const;
  bool destroying() const { return destroying_; }

  template <class T>
  T& addComponent();
  Component& addComponent(const TypeInfo& type);
  template <class T>
  T* getComponent() const;
  template <class T>
  T* getComponentInChildren() const;
  Component* getComponent(const TypeInfo& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Engine;
  friend class Scene;
  friend class Transform;
  Component& attach(std::unique_ptr<Component> component, const TypeInfo& type);
  void refreshActive();
  std::unique_ptr<SceneObject> detach(SceneObject& child);

  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool destroying_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Transform transform_{*this};
};

template <class T>
T& SceneObject::addComponent() {
  const TypeInfo& type = typeRegistry().template get<T>();
  return static_cast<T&>(attach(std::make_unique<T>(), type));
}

template <class T>
T* SceneObject::getComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
  return nullptr;
}

template <class T>
T* SceneObject::getComponentInChildren() const {
  if (T* own = getComponent<T>()) return own;
  for (const auto& child : children_)
    if (T* found = child->getComponentInChildren<T>()) return found;
  return nullptr;
}

template <class T>
T* detail::componentOn(SceneObject& object) {
  return object.getComponent<T>();
}

template <class U>
U* detail::ArgOf<U*>::get(const Arg& a) {
  SceneObject* object = std::get<Ref<SceneObject>>(a).get();
  return object ? object->template getComponent<U>() : nullptr;
}

}  // namespace engine

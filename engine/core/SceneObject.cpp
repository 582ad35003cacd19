// Scene objects: hierarchy, activation and component attachment. The engine does the bookkeeping
// of callbacks; this file keeps the tree consistent.
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

// Keeps ownership, parent links and active flags in step: a parent owns its children, a scene owns
// its roots, and parent_ is a plain back pointer. When setActive or setParent changes something,
// it finishes in refreshActive, which recomputes the effective flag, reports a change to the
// engine and carries it down the subtree. Components enter through attach, which wakes them at
// once only on an active object.
SceneObject::SceneObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Refs to this object read as absent from here on, even while its children and then its
  // components are destroyed.
  markDestroyed();
  children_.clear();
  components_.clear();
}

Engine& SceneObject::engine() const {
  return scene_->engine();
}
TypeRegistry& SceneObject::typeRegistry() const {
  return scene_->engine().types();
}

void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive();
}

void SceneObject::refreshActive() {
  // The parent's cached flag stands for all ancestors, so a parent must be refreshed before its
  // children.
  const bool now = activeSelf_ && !destroying_ && scene_->live() && (!parent_ || parent_->activeInHierarchy_);
  if (now == activeInHierarchy_) return;
  // Stored before the engine is told, so a callback that leads back here with nothing changed
  // returns early instead of reporting twice.
  activeInHierarchy_ = now;
  if (now) {
    engine().objectActivated(*this);
  } else {
    engine().objectDeactivated(*this);
  }
  // Callbacks may add, move or remove children: walk a snapshot, then re-check the live list.
  if (children_.empty()) return;
  std::vector<Ref<SceneObject>> snapshot;
  snapshot.reserve(children_.size());
  for (const auto& c : children_) snapshot.emplace_back(c.get());
  for (auto& c : snapshot)
    if (SceneObject* child = c.get(); child && child->parent_ == this) child->refreshActive();
  // Picks up children the callbacks added; those already settled return at the equality test.
  // Indexing survives growth of the vector, which could invalidate iterators.
  for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive();
}

std::unique_ptr<SceneObject> SceneObject::detach(SceneObject& child) {
  auto it =
      std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorld) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();

  // Holds ownership between the two lists; erasing the old entry without it would destroy this
  // object in the middle of the call.
  std::unique_ptr<SceneObject> self;
  if (parent_) {
    self = parent_->detach(*this);
  } else {
    auto& roots = scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == this; });
    if (it == roots.end()) return;
    self = std::move(*it);
    roots.erase(it);
  }
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(std::move(self));
    if (newParent->scene_ != scene_) {
      // Move the whole subtree to the parent's scene.
      std::vector<SceneObject*> stack{this};
      while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->scene_ = newParent->scene_;
        for (auto& c : o->children_) stack.push_back(c.get());
      }
    }
  } else {
    parent_ = nullptr;
    scene_->roots_.push_back(std::move(self));
  }
  if (keepWorld) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    // World scale 6 under a parent of scale 2 gives local 3; an axis where the parent is 0 gets 0
    // instead of a division by zero.
    const Vec3 parentScale = parent_ ? parent_->transform_.lossyScale() : Vec3(1.0f);
    transform_.setLocalScale(Vec3(parentScale.x != 0 ? worldScale.x / parentScale.x : 0,
                                  parentScale.y != 0 ? worldScale.y / parentScale.y : 0,
                                  parentScale.z != 0 ? worldScale.z / parentScale.z : 0));
  } else {
    transform_.markDirty();
  }
  refreshActive();
}

SceneObject* SceneObject::findChild(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

SceneObject* SceneObject::findDescendant(std::string_view path) {
  SceneObject* current = this;
  while (current && !path.empty()) {
    const std::size_t slash = path.find('/');
    // For "Safe/CoinRow" the first pass finds Safe and leaves "CoinRow"; with no slash left,
    // substr up to npos takes the whole rest.
    current = current->findChild(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current;
}

std::string SceneObject::path() const {
  std::string result = name_;
  for (const SceneObject* p = parent_; p; p = p->parent_) result = p->name_ + "/" + result;
  return result;
}

Component& SceneObject::addComponent(const TypeInfo& type) {
  if (!type.create) {
    const std::string message = "type " + type.name + " cannot be created by name";
    engine().log().error(message);
    throw std::invalid_argument(message);
  }
  return attach(type.create(), type);
}

Component* SceneObject::getComponent(const TypeInfo& type) const {
  // Compares type records by address, so a component attached as a derived type is not found here,
  // unlike with the template version's dynamic_cast.
  for (const auto& c : components_)
    if (c->type_ == &type && !c->destroying_) return c.get();
  return nullptr;
}

Component& SceneObject::attach(std::unique_ptr<Component> component, const TypeInfo& type) {
  Component& c = *component;
  c.object_ = this;
  c.type_ = &type;
  c.callbacks_ = type.callbacks;
  components_.push_back(std::move(component));
  // On an inactive object the component is only stored, and awake is not called here.
  if (activeInHierarchy_) {
    c.awoken_ = true;
    guardedCall(c, "awake", [&] { c.awake(); });
    engine().refreshReady(c);
  }
  return c;
}

}  // namespace engine

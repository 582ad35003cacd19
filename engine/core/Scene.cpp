// Scenes own their root objects.
#include "engine/core/Scene.h"

namespace engine {

// Holds root trees: destruction marks the scene dead before freeing them, and lookup returns the
// first root with a matching name.
Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() {
  markDestroyed();
  roots_.clear();
}

SceneObject* Scene::findRoot(std::string_view name) const {
  for (const auto& r : roots_)
    if (r->name() == name) return r.get();
  return nullptr;
}

}  // namespace engine

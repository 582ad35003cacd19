// Turns scene definitions into objects of a scene that is not live yet: first every object and
// component, then every field, so references may point anywhere in the file.
#pragma once

#include <map>
#include <string>

#include "engine/scene/SceneDefinition.h"

namespace engine {

class Engine;
class Scene;
class SceneObject;

class SceneFactory {
 public:
  explicit SceneFactory(Engine& engine) : engine_(engine) {}

  // Fills `scene` (which must not be live) from `def`. Throws SceneError naming the file, object
  // and field; the caller then discards the scene.
  void build(const SceneDefinition& def, Scene& scene);

  // Objects by id after a build, for tools and tests.
  const std::map<std::string, SceneObject*>& objectsById() const { return byId_; }

 private:
  struct Pending;
  void create(const ObjectDef& def, Scene& scene, SceneObject* parent, std::vector<Pending>& pending);

  Engine& engine_;
  std::map<std::string, SceneObject*> byId_;
  std::string file_;
};

}  // namespace engine

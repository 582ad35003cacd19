// A loaded scene: the root objects it owns, its name and build index.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {

class Engine;

class Scene : public Trackable {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene() override;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
  // Objects of a scene that is still being built receive no callbacks until it goes live.
  bool live() const { return live_; }
  SceneObject* findRoot(std::string_view name) const;

 private:
  friend class Engine;
  friend class SceneObject;

  Engine& engine_;
  std::string name_;
  int buildIndex_;
  bool live_ = false;
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace engine

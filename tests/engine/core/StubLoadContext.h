// Shared by the reflection tests: a loader context with objects registered by id and assets taken
// from the engine, failing the way the scene loader does.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/FieldCodec.h"

namespace engine::test {

class StubLoadContext : public LoadContext {
 public:
  explicit StubLoadContext(Engine& engine) : engine_(engine) {}

  void addObject(const std::string& id, SceneObject& object) { objects_[id] = &object; }

  SceneObject& resolveObject(const std::string& id) override {
    auto it = objects_.find(id);
    if (it == objects_.end()) throw FieldError("no object with id '" + id + "'");
    return *it->second;
  }
  std::shared_ptr<Asset> resolveAsset(const std::string& name) override {
    auto asset = engine_.assets().find(name);
    if (!asset) throw FieldError("no asset named '" + name + "'");
    return asset;
  }
  Engine& engine() override { return engine_; }

 private:
  Engine& engine_;
  std::map<std::string, SceneObject*> objects_;
};

}  // namespace engine::test

// Plain definitions of a scene, read from its JSON file with templates expanded. Nothing here is
// live: a factory turns a definition into objects (SceneFactory).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace engine {

struct ComponentDef {
  std::string type;
  bool enabled = true;
  nlohmann::json fields;  // field name -> value
  std::string scope;      // id prefix of the template instance it came from, "" at top level
};

struct ObjectDef {
  std::string id;     // unique in the file; "" when the object is never referred to
  std::string label;  // how errors name it: id, else name
  std::string name = "Object";
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  bool persistent = false;
  Vec3 position{0.0f};
  Vec3 rotation{0.0f};  // Euler degrees
  Vec3 scale{1.0f};
  std::vector<ComponentDef> components;
  std::vector<ObjectDef> children;
};

struct SceneDefinition {
  std::string name;
  std::string file;  // as errors show it
  std::vector<ObjectDef> objects;
};

// Parses scene JSON text. `assetsRoot` resolves "include" files. Throws SceneError.
SceneDefinition parseScene(const std::string& text, const std::string& fileLabel,
                           const std::filesystem::path& assetsRoot);
// Reads and parses a scene file. Throws SceneError.
SceneDefinition readSceneFile(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);

}  // namespace engine

// Plain definitions of a scene, read from its JSON file with templates expanded. Nothing here is
// live: a factory turns a definition into objects (SceneFactory).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/Math.h"

namespace engine {

// Limits on what one scene may build. Template nesting counts instances inside instances; the
// hierarchy depth counts parents, however they came about.
inline constexpr int kMaxTemplateNesting = 16;
inline constexpr int kMaxHierarchyDepth = 64;
inline constexpr std::size_t kMaxSceneObjects = 100000;
// What the expanded definitions may take in memory (names, ids, components, fields): a template
// with many components or long names used many times is refused before it fills the memory.
inline constexpr std::size_t kMaxSceneDefinitionBytes = std::size_t{64} << 20;

struct FieldValue {
  std::string name;
  const nlohmann::json* value;  // into one of the definition's documents
  std::string origin;           // where an override set it ("file:line"); "" for the component's own
};

struct ComponentDef {
  std::string type;
  bool enabled = true;
  std::vector<FieldValue> fields;  // in file order of the key names; an override replaces in place
  std::string scope;               // id prefix of the template instance it came from, "" at top level
  std::string origin;              // "file:line" of the entry, for errors
  std::string templateName;        // the template it was written in, "" in the scene itself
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
  // The parsed files the field values point into.
  std::vector<JsonDocument> documents;
};

// Parses scene JSON text. `assetsRoot` resolves "include" files. Throws SceneError.
SceneDefinition parseScene(const std::string& text, const std::string& fileLabel,
                           const std::filesystem::path& assetsRoot);
// Reads and parses a scene file (a regular file of at most kMaxTextFileBytes). Throws SceneError.
SceneDefinition readSceneFile(const std::filesystem::path& file, const std::filesystem::path& assetsRoot);

}  // namespace engine

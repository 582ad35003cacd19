// Scene list file reading and lookup.
#include "engine/scene/SceneList.h"

#include <charconv>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/scene/SceneError.h"

namespace engine {

SceneList SceneList::read(const std::filesystem::path& listFile) {
  const std::string label = listFile.filename().string();
  std::ifstream in(listFile);
  if (!in) throw SceneError(label, "", "", "cannot open the scene list");
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw SceneError(label, "", "", std::string("not valid JSON: ") + e.what());
  }
  if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array())
    throw SceneError(label, "", "scenes", "expected {\"scenes\": [...]}");
  SceneList list;
  std::set<int> indices;
  std::set<std::string> names;
  for (const auto& e : root["scenes"]) {
    if (!e.is_object() || !e.contains("index") || !e["index"].is_number_integer() || !e.contains("name") ||
        !e["name"].is_string() || !e.contains("file") || !e["file"].is_string())
      throw SceneError(label, "", "scenes",
                       "each entry needs index (int), name and file (strings): " + e.dump());
    SceneEntry entry{e["index"].get<int>(), e["name"].get<std::string>(), e["file"].get<std::string>()};
    if (!indices.insert(entry.index).second)
      throw SceneError(label, "", "scenes", "build index " + std::to_string(entry.index) + " is used twice");
    if (!names.insert(entry.name).second)
      throw SceneError(label, "", "scenes", "scene name '" + entry.name + "' is used twice");
    list.add(std::move(entry));
  }
  return list;
}

const SceneEntry* SceneList::byIndex(int index) const {
  for (const auto& e : entries_)
    if (e.index == index) return &e;
  return nullptr;
}

const SceneEntry* SceneList::byName(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name == name) return &e;
  return nullptr;
}

const SceneEntry* SceneList::find(std::string_view key) const {
  int index = 0;
  const auto* end = key.data() + key.size();
  if (!key.empty()) {
    auto [ptr, ec] = std::from_chars(key.data(), end, index);
    if (ec == std::errc() && ptr == end) return byIndex(index);
  }
  return byName(key);
}

}  // namespace engine

// Scene list file reading and lookup.
#include "engine/scene/SceneList.h"

#include <charconv>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/TextFile.h"
#include "engine/scene/SceneError.h"

namespace engine {

// Turns the JSON text of a scene list into checked entries and answers lookups on them. Reading a
// list file hands its text to the parser, which checks the root, then each entry in file order,
// and adds an entry only once it has passed. The first problem throws, so a caller never gets a
// half-filled list. Lookups scan the entries from the front and return a pointer into the list's
// own vector, or null when nothing matches; adding an entry can move the vector and leave such
// pointers dangling.
SceneList SceneList::parse(const std::string& text, const std::string& label) {
  using Json = nlohmann::json;
  JsonDocument doc;
  try {
    doc = JsonDocument::parse(text);
  } catch (const JsonError& e) {
    throw SceneError(e.where(label), "", "", "not valid JSON (" + e.reason() + ")");
  }
  const Json& root = doc.root();
  // A line of 0 means the position is unknown, and the message then carries the bare label instead
  // of "label:line".
  const auto at = [&](const Json& near) {
    const int line = doc.lineOf(near);
    return line ? label + ":" + std::to_string(line) : label;
  };
  // The order matters: root is const, and nlohmann's const operator[] must not be given a key that
  // is absent, so contains() has to pass first.
  if (!root.is_object() || !root.contains("scenes") || !root["scenes"].is_array())
    throw SceneError(label, "", "scenes", "expected {\"scenes\": [...]}");
  // Root keys that start with an underscore are let through, so "_note" can hold a remark. Entries
  // get no such exception below.
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "scenes" && it.key().rfind('_', 0) != 0)
      throw SceneError(at(root), "", it.key(), "unknown key (the list holds \"scenes\")");
  SceneList list;
  std::set<int> indices;
  std::set<std::string> names;
  const Json& scenes = root["scenes"];
  for (std::size_t i = 0; i < scenes.size(); ++i) {
    const Json& e = scenes[i];
    const std::string field = "scenes[" + std::to_string(i) + "]";
    const auto index = e.is_object() ? e.find("index") : e.end();
    const auto name = e.is_object() ? e.find("name") : e.end();
    const auto file = e.is_object() ? e.find("file") : e.end();
    if (!e.is_object() || index == e.end() || name == e.end() || !name->is_string() || file == e.end() ||
        !file->is_string())
      throw SceneError(at(e.is_object() ? e : root), "", field,
                       "each entry needs index (int), name and file (strings), got " + shortDump(e));
    // The range is checked on the 64-bit value, before get<int>() further down could narrow it:
    // 2147483647 passes, 2147483648 does not. A negative number takes the signed branch and fails
    // there, and 1.0 is stored as a float, so it fails too.
    const bool indexFits = index->is_number_unsigned()
                               ? index->get<std::uint64_t>() <= 0x7fffffffu
                               : index->is_number_integer() && index->get<std::int64_t>() >= 0 &&
                                     index->get<std::int64_t>() <= 0x7fffffff;
    if (!indexFits)
      throw SceneError(at(e), "", field + ".index",
                       "expected a build index 0 or more, got " + shortDump(*index));
    for (auto k = e.begin(); k != e.end(); ++k)
      if (k.key() != "index" && k.key() != "name" && k.key() != "file")
        throw SceneError(at(e), "", field + "." + k.key(), "unknown key (entry keys: index, name, file)");
    SceneEntry entry{index->get<int>(), name->get<std::string>(), file->get<std::string>()};
    if (!indices.insert(entry.index).second)
      throw SceneError(at(e), "", field, "build index " + std::to_string(entry.index) + " is used twice");
    if (!names.insert(entry.name).second)
      throw SceneError(at(e), "", field, "scene name '" + entry.name + "' is used twice");
    list.add(std::move(entry));
  }
  return list;
}

SceneList SceneList::read(const std::filesystem::path& listFile) {
  const std::string label = listFile.filename().string();
  std::string text;
  try {
    text = readTextFile(listFile, label);
  } catch (const TextFileError& e) {
    throw SceneError(label, "", "", "cannot read the scene list: " + e.reason());
  }
  return parse(text, label);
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
    // The number must use up the whole key. "2" is looked up by index alone; "2nd" stops at the n,
    // so it is looked up as a name, as is a number too large for int.
    auto [ptr, ec] = std::from_chars(key.data(), end, index);
    if (ec == std::errc() && ptr == end) return byIndex(index);
  }
  return byName(key);
}

}  // namespace engine

// Scene JSON to definitions. Templates are expanded here, so the factory only sees plain objects;
// ids inside a template instance are scoped by the instance id ("hud.bar").
#include "engine/scene/SceneDefinition.h"

#include <fstream>
#include <set>
#include <sstream>

#include "engine/scene/SceneError.h"

namespace engine {

namespace {
using OJson = nlohmann::json;

constexpr int kMaxTemplateDepth = 16;

struct Parser {
  std::string file;
  std::filesystem::path assetsRoot;
  OJson templates = OJson::object();

  [[noreturn]] void fail(const std::string& object, const std::string& field, const std::string& what) const {
    throw SceneError(file, object, field, what);
  }

  Vec3 vec3(const OJson& v, const std::string& object, const char* key) const {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
      fail(object, key, "expected [x, y, z], got " + v.dump());
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  static std::string labelOf(const OJson& o) {
    if (o.contains("id") && o["id"].is_string()) return "'" + o["id"].get<std::string>() + "'";
    if (o.contains("name") && o["name"].is_string()) return "'" + o["name"].get<std::string>() + "'";
    if (o.contains("template") && o["template"].is_string())
      return "(template " + o["template"].get<std::string>() + ")";
    return "(unnamed)";
  }

  // Applies "overrides" ({"Type": {fields}} or {"childId/Type": {fields}}) to an expanded object.
  void applyOverrides(OJson& object, const OJson& overrides, const std::string& label) const {
    if (!overrides.is_object()) fail(label, "overrides", "expected an object of component type -> fields");
    for (const auto& [key, fields] : overrides.items()) {
      std::string childId, type = key;
      if (const auto slash = key.find('/'); slash != std::string::npos) {
        childId = key.substr(0, slash);
        type = key.substr(slash + 1);
      }
      OJson* target = childId.empty() ? &object : findChild(object, childId);
      if (!target) fail(label, "overrides", "template has no child with id '" + childId + "'");
      if (!fields.is_object()) fail(label, "overrides." + key, "expected an object of fields");
      bool found = false;
      if (target->contains("components"))
        for (auto& c : (*target)["components"])
          if (c.contains("type") && c["type"] == type) {
            for (const auto& [f, v] : fields.items()) c[f] = v;
            found = true;
            break;
          }
      if (!found) fail(label, "overrides." + key, "the template has no component " + type);
    }
  }

  static OJson* findChild(OJson& object, const std::string& id) {
    if (!object.contains("children")) return nullptr;
    for (auto& c : object["children"]) {
      if (c.contains("id") && c["id"] == id) return &c;
      if (OJson* deeper = findChild(c, id)) return deeper;
    }
    return nullptr;
  }

  ObjectDef object(const OJson& in, const std::string& scope, int depth) const {
    const std::string label = labelOf(in);
    if (!in.is_object()) fail(label, "", "expected an object, got " + in.dump());
    if (depth > kMaxTemplateDepth)
      fail(label, "template", "templates nest too deep (a template that uses itself?)");

    OJson o = in;
    std::string innerScope = scope;
    if (in.contains("template")) {
      if (!in["template"].is_string()) fail(label, "template", "expected a template name");
      const std::string name = in["template"].get<std::string>();
      if (!templates.contains(name)) fail(label, "template", "unknown template '" + name + "'");
      if (!in.contains("id") || !in["id"].is_string())
        fail(label, "id", "a template instance needs an id (its children's ids are scoped by it)");
      OJson base = templates[name];
      base.erase("id");
      for (const auto& [key, value] : in.items()) {
        if (key == "template" || key == "overrides") continue;
        if (key == "children" || key == "components") {
          // An instance adds children and components to the template's own.
          if (!value.is_array()) fail(label, key, "expected an array");
          if (!base.contains(key)) base[key] = OJson::array();
          for (const auto& c : value) base[key].push_back(c);
          continue;
        }
        base[key] = value;
      }
      if (in.contains("overrides")) applyOverrides(base, in["overrides"], label);
      o = std::move(base);
      innerScope = scope + in["id"].get<std::string>() + ".";
      // The instance root itself keeps the id it was given, in the outer scope.
      o["id"] = in["id"];
    }

    ObjectDef def;
    def.label = label;
    for (const auto& [key, v] : o.items()) {
      if (key == "id") {
        if (!v.is_string()) fail(label, "id", "expected a string");
        def.id = scope + v.get<std::string>();
      } else if (key == "name") {
        if (!v.is_string()) fail(label, "name", "expected a string");
        def.name = v.get<std::string>();
      } else if (key == "tag") {
        if (!v.is_string()) fail(label, "tag", "expected a string");
        def.tag = v.get<std::string>();
      } else if (key == "layer") {
        if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 31)
          fail(label, "layer", "expected an integer 0..31, got " + v.dump());
        def.layer = v.get<int>();
      } else if (key == "active" || key == "persistent") {
        if (!v.is_boolean()) fail(label, key, "expected true or false, got " + v.dump());
        (key == "active" ? def.active : def.persistent) = v.get<bool>();
      } else if (key == "position") {
        def.position = vec3(v, label, "position");
      } else if (key == "rotation") {
        def.rotation = vec3(v, label, "rotation");
      } else if (key == "scale") {
        def.scale = vec3(v, label, "scale");
      } else if (key == "components") {
        if (!v.is_array()) fail(label, "components", "expected an array");
        for (const auto& c : v) def.components.push_back(component(c, label, innerScope));
      } else if (key == "children") {
        if (!v.is_array()) fail(label, "children", "expected an array");
        for (const auto& c : v) def.children.push_back(object(c, innerScope, depth + 1));
      } else {
        fail(label, key,
             "unknown key (object keys: id, name, tag, layer, active, persistent, position, "
             "rotation, scale, components, children, template, overrides)");
      }
    }
    if (!o.contains("name") && !def.id.empty()) def.name = o["id"].get<std::string>();
    if (!def.id.empty()) def.label = "'" + def.id + "'";
    return def;
  }

  ComponentDef component(const OJson& c, const std::string& label, const std::string& scope) const {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      fail(label, "components", "each component needs a \"type\" string, got " + c.dump());
    ComponentDef def;
    def.type = c["type"].get<std::string>();
    def.scope = scope;
    def.fields = OJson::object();
    for (const auto& [key, v] : c.items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (!v.is_boolean()) fail(label, def.type + ".enabled", "expected true or false");
        def.enabled = v.get<bool>();
        continue;
      }
      def.fields[key] = v;
    }
    return def;
  }

  void addTemplates(const OJson& t, const std::string& where) {
    if (!t.is_object()) throw SceneError(where, "", "templates", "expected an object of name -> object");
    for (const auto& [name, value] : t.items()) templates[name] = value;
  }
};

OJson parseJson(const std::string& text, const std::string& file) {
  try {
    return OJson::parse(text);
  } catch (const OJson::parse_error& e) {
    // Turn the byte offset into a line and column a person can find.
    std::size_t line = 1, col = 1;
    for (std::size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    std::string what = e.what();
    if (const auto p = what.find("syntax error"); p != std::string::npos) what = what.substr(p);
    throw SceneError(file + ":" + std::to_string(line) + ":" + std::to_string(col), "", "",
                     "not valid JSON (" + what + ")");
  }
}

std::string readText(const std::filesystem::path& file, const std::string& label) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(label, "", "", "cannot open the file");
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

SceneDefinition parseScene(const std::string& text, const std::string& fileLabel,
                           const std::filesystem::path& assetsRoot) {
  const OJson root = parseJson(text, fileLabel);
  if (!root.is_object()) throw SceneError(fileLabel, "", "", "a scene file holds one JSON object");
  Parser parser{fileLabel, assetsRoot};
  for (const auto& [key, v] : root.items())
    if (key != "name" && key != "include" && key != "templates" && key != "objects")
      throw SceneError(fileLabel, "", key, "unknown key (scene keys: name, include, templates, objects)");
  if (root.contains("include")) {
    if (!root["include"].is_array()) throw SceneError(fileLabel, "", "include", "expected an array of paths");
    for (const auto& inc : root["include"]) {
      if (!inc.is_string()) throw SceneError(fileLabel, "", "include", "expected a path string");
      const std::string rel = inc.get<std::string>();
      const std::filesystem::path path = assetsRoot / rel;
      const OJson t = parseJson(readText(path, rel), rel);
      if (!t.is_object() || !t.contains("templates"))
        throw SceneError(rel, "", "templates", "an included file holds {\"templates\": {...}}");
      parser.addTemplates(t["templates"], rel);
    }
  }
  if (root.contains("templates")) parser.addTemplates(root["templates"], fileLabel);

  SceneDefinition def;
  def.file = fileLabel;
  def.name = root.contains("name") && root["name"].is_string() ? root["name"].get<std::string>() : fileLabel;
  if (!root.contains("objects") || !root["objects"].is_array())
    throw SceneError(fileLabel, "", "objects", "a scene needs an \"objects\" array");
  for (const auto& o : root["objects"]) def.objects.push_back(parser.object(o, "", 0));
  return def;
}

SceneDefinition readSceneFile(const std::filesystem::path& file, const std::filesystem::path& assetsRoot) {
  std::error_code ec;
  const auto rel = std::filesystem::relative(file, assetsRoot, ec);
  const std::string label = (!ec && !rel.empty() && rel.native()[0] != '.') ? rel.string() : file.string();
  return parseScene(readText(file, label), label, assetsRoot);
}

}  // namespace engine

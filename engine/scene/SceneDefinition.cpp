// Scene JSON to definitions. Templates are expanded here, so the factory only sees plain objects;
// ids inside a template instance are scoped by the instance id ("hud.bar"). Expansion reads the
// template and the instance where they lie, never copying a subtree, so the work is linear in
// the objects built; and it is bounded: template nesting, hierarchy depth and object count.
#include "engine/scene/SceneDefinition.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "engine/core/TextFile.h"
#include "engine/scene/SceneError.h"

namespace engine {

namespace {
using Json = nlohmann::json;

// Where the keys being read were written.
struct Source {
  // Borrowed pointers: the strings and the document must outlive every call that takes this
  // Source.
  const std::string* file;
  const JsonDocument* doc;
  const std::string* templateName;  // nullptr in the scene's own objects
};

// The body points into the parsed value that doc shares, so a template keeps its own JSON alive.
// The file and doc are kept so that errors inside an expansion point at the line of the template,
// not of the instance.
struct Template {
  const Json* body;
  std::string file;
  JsonDocument doc;
};

// Which keys readKeys accepts, and how it treats "id": Plain stores the id, the other two skip it.
// "template" and "overrides" pass only in an Instance, so a template's root cannot itself be an
// instance; templates nest through "children".
enum class Keys : std::uint8_t { Plain, TemplateBody, Instance };

// A line of 0 means the position is not known, and the file is then named alone: "level.json:12"
// or "level.json".
std::string at(const std::string& file, const JsonDocument& doc, const Json& near) {
  const int line = doc.lineOf(near);
  return line ? file + ":" + std::to_string(line) : file;
}

// Returns nullptr both for a missing key and when o is not an object, so callers may probe a value
// before checking its type. A key holding JSON null is still found, and the caller's own type
// check then refuses it.
const Json* member(const Json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(key);
  return it == o.end() ? nullptr : &*it;
}

// A top-level key such as "_about" is a note for people, as in the settings file.
bool isComment(const std::string& key) {
  return !key.empty() && key[0] == '_';
}

// The parser stores non-negative integers as unsigned, so they are compared as such; a value above
// the int64 range cannot wrap to a negative one. That branch does not look at lo, so lo must be at
// most 0 and hi must not be negative, as in the layer's 0..31. A number such as 3.0 is a float and
// is refused.
bool intIn(const Json& v, std::int64_t lo, std::int64_t hi) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi);
  if (!v.is_number_integer()) return false;
  const std::int64_t i = v.get<std::int64_t>();
  return i >= lo && i <= hi;
}

// State of one parse. The templates must all be added before the first call to object(), which
// looks them up by name and holds references into the map while it recurses. The counters run over
// the whole scene and never go down.
struct Parser {
  std::string sceneFile;
  std::map<std::string, Template> templates;
  std::size_t objects = 0;
  std::vector<std::string> expanding;  // the templates being expanded, outermost first

  // Estimated size of the definitions built so far, checked against kMaxSceneDefinitionBytes by
  // charge().
  std::size_t bytes = 0;

  // Names the templates being expanded, which is where a blow-up comes from.
  std::string blame() const {
    // If "a" holds an instance of "b", the text is "; template 'a' expands to too many (a > b)".
    // Outside a template it is empty, and the error names only the limit.
    if (expanding.empty()) return "";
    std::string what = "; template '" + expanding.front() + "' expands to too many (";
    for (std::size_t i = 0; i < expanding.size(); ++i) what += (i ? " > " : "") + expanding[i];
    return what + ")";
  }

  // Adds n to the running total and fails once it passes the limit. It counts string lengths and
  // struct sizes, not what the allocator really takes, so new data stored in a definition needs
  // its own share added to a charge.
  void charge(std::size_t n, const Source& src, const Json& near, const std::string& label) {
    bytes += n;
    if (bytes > kMaxSceneDefinitionBytes)
      fail(src, near, label, "",
           "the scene's objects would take more than " + std::to_string(kMaxSceneDefinitionBytes >> 20) +
               " MB" + blame());
  }

  // Every error found while reading objects goes through here. The position comes from the source
  // being read, so a mistake in a template's body shows the template's file and adds the
  // template's name to the object label.
  [[noreturn]] void fail(const Source& s, const Json& near, const std::string& label,
                         const std::string& field, const std::string& what) const {
    std::string object = label;
    if (s.templateName) object += " (template '" + *s.templateName + "')";
    throw SceneError(at(*s.file, *s.doc, near), object, field, what);
  }

  // Tries id, then name, then template. Only the id gets the scope: "bar" read in scope "hud." is
  // labelled 'hud.bar'. It also accepts a value that is not an object, which gives "(unnamed)", so
  // object() can label its input before checking it.
  static std::string labelOf(const Json& o, const std::string& scope) {
    if (const Json* id = member(o, "id"); id && id->is_string())
      return "'" + scope + id->get<std::string>() + "'";
    if (const Json* name = member(o, "name"); name && name->is_string())
      return "'" + name->get<std::string>() + "'";
    if (const Json* t = member(o, "template"); t && t->is_string())
      return "(template " + t->get<std::string>() + ")";
    return "(unnamed)";
  }

  Vec3 vec3(const Json& v, const Source& s, const Json& near, const std::string& label,
            const char* key) const {
    if (!v.is_array() || v.size() != 3) fail(s, near, label, key, "expected [x, y, z], got " + shortDump(v));
    // The range is checked before the conversion below, because converting a double beyond float's
    // range is undefined.
    for (const Json& c : v)
      if (!fitsFloat(c))
        fail(s, near, label, key, "expected [x, y, z] of float-sized numbers, got " + shortDump(v));
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  // Builds one object and, through readKeys, its whole subtree. The scope is the id prefix, either
  // empty or ending in a dot. The depth counts parents and grows with each child; nesting counts
  // the template bodies being read and grows only on entering one.
  ObjectDef object(const Json& in, const Source& src, const std::string& scope, int depth, int nesting) {
    const std::string label = labelOf(in, scope);
    if (!in.is_object()) fail(src, in, label, "", "expected an object, got " + shortDump(in));
    // The scene's own objects have depth 0, so levels 0 to 63 pass. An instance and the root of
    // its template are one object and share one depth.
    if (depth >= kMaxHierarchyDepth)
      fail(src, in, label, "children",
           "the hierarchy is deeper than " + std::to_string(kMaxHierarchyDepth) + " levels");
    // Counted before anything is built, so runaway expansion stops at the first object over the
    // limit, before its children are read.
    if (++objects > kMaxSceneObjects)
      fail(src, in, label, "template",
           "the scene builds more than " + std::to_string(kMaxSceneObjects) + " objects" + blame());
    // The label is counted twice: the local copy and the one in def both live while the subtree is
    // read.
    charge(sizeof(ObjectDef) + 2 * label.size(), src, in, label);

    ObjectDef def;
    def.label = label;
    const Json* templateKey = member(in, "template");
    if (!templateKey) {
      readKeys(def, in, src, scope, scope, depth, nesting, Keys::Plain);
      // The default name is the id as written, without the scope: object "bar" inside "hud" has id
      // "hud.bar" but name "bar".
      if (!member(in, "name") && !def.id.empty()) def.name = in["id"].get<std::string>();
    } else {
      if (!templateKey->is_string())
        fail(src, in, label, "template", "expected a template name, got " + shortDump(*templateKey));
      const std::string& name = templateKey->get_ref<const std::string&>();
      const auto found = templates.find(name);
      if (found == templates.end()) fail(src, in, label, "template", "unknown template '" + name + "'");
      const Json* id = member(in, "id");
      if (!id || !id->is_string())
        fail(src, in, label, "id", "a template instance needs an id (its children's ids are scoped by it)");
      // This is what ends a template that contains itself: each round reads a body with nesting +
      // 1, and an instance met at 16 is refused.
      if (nesting >= kMaxTemplateNesting)
        fail(src, in, label, "template",
             "templates nest deeper than " + std::to_string(kMaxTemplateNesting) +
                 " levels (a template that uses itself?)");
      const Template& t = found->second;
      // With scope "" and id "hud" this is "hud."; an instance "bar" inside it gets "hud.bar.".
      // Children the instance adds itself use the same prefix as those of the template.
      const std::string inner = scope + id->get<std::string>() + ".";
      // Pushed before the body is read, so that blame() can name this template if a limit is hit
      // inside it. An error leaves the stack as it is, since it ends the parse.
      expanding.push_back(name);
      const Source ts{&t.file, &t.doc, &found->first};
      // The template first, then what the instance sets over it or adds to it.
      readKeys(def, *t.body, ts, inner, inner, depth, nesting + 1, Keys::TemplateBody);
      // Single values such as name or position replace the template's, while components and
      // children are appended after them. Nesting is not raised here, because these keys were
      // written outside the template's body.
      readKeys(def, in, src, inner, inner, depth, nesting, Keys::Instance);
      // The instance's own id takes the outer scope, not inner: "hud", not "hud.hud".
      def.id = scope + id->get<std::string>();
      if (!member(*t.body, "name") && !member(in, "name")) def.name = id->get<std::string>();
      // Must follow both readKeys calls: overrides look up components and children that have to
      // exist by then, and they hold pointers that later appends could invalidate.
      if (const Json* overrides = member(in, "overrides"))
        applyOverrides(def, *overrides, src, in, inner, label);
      expanding.pop_back();
    }
    if (!def.id.empty()) def.label = "'" + def.id + "'";
    // The strings are charged here because their final lengths are known only once the template,
    // the instance and the defaults have been applied.
    charge(def.name.size() + def.tag.size() + def.id.size() + def.label.size(), src, in, label);
    return def;
  }

  // Copies the keys of one JSON object into def, on top of what is there. It runs once for a plain
  // object and twice for an instance. Keys that are absent leave def untouched, which is how
  // defaults and template values survive.
  void readKeys(ObjectDef& def, const Json& o, const Source& src, const std::string& scope,
                const std::string& childScope, int depth, int nesting, Keys mode) {
    const std::string& label = def.label;
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string& key = it.key();
      const Json& v = *it;
      if (key == "id") {
        if (mode != Keys::Plain) continue;  // a template's own id is never used; an instance's is set after
        if (!v.is_string()) fail(src, o, label, "id", "expected a string, got " + shortDump(v));
        def.id = scope + v.get<std::string>();
      } else if (key == "name") {
        if (!v.is_string()) fail(src, o, label, "name", "expected a string, got " + shortDump(v));
        def.name = v.get<std::string>();
      } else if (key == "tag") {
        if (!v.is_string()) fail(src, o, label, "tag", "expected a string, got " + shortDump(v));
        def.tag = v.get<std::string>();
      } else if (key == "layer") {
        if (!intIn(v, 0, 31)) fail(src, o, label, "layer", "expected an integer 0..31, got " + shortDump(v));
        def.layer = v.get<int>();
      } else if (key == "active" || key == "persistent") {
        if (!v.is_boolean()) fail(src, o, label, key, "expected true or false, got " + shortDump(v));
        (key == "active" ? def.active : def.persistent) = v.get<bool>();
      } else if (key == "position") {
        def.position = vec3(v, src, o, label, "position");
      } else if (key == "rotation") {
        def.rotation = vec3(v, src, o, label, "rotation");
      } else if (key == "scale") {
        def.scale = vec3(v, src, o, label, "scale");
      } else if (key == "components") {
        if (!v.is_array()) fail(src, o, label, "components", "expected an array, got " + shortDump(v));
        for (const Json& c : v) def.components.push_back(component(c, src, o, label, childScope));
      } else if (key == "children") {
        if (!v.is_array()) fail(src, o, label, "children", "expected an array, got " + shortDump(v));
        // Children are complete when they are appended, so an instance inside a template has
        // already applied its own overrides before those of the outer instance run.
        for (const Json& c : v) def.children.push_back(object(c, src, childScope, depth + 1, nesting));
      } else if (mode == Keys::Instance && (key == "template" || key == "overrides")) {
        // object() handles both keys itself.
        continue;
      } else {
        // Unknown keys are errors, so a misspelt key cannot be silently ignored. Notes starting
        // with "_" are accepted only at the top level of a file, not here.
        fail(src, o, label, key,
             mode == Keys::TemplateBody
                 ? "unknown key (template keys: name, tag, layer, active, persistent, position, rotation, "
                   "scale, components, children)"
                 : "unknown key (object keys: id, name, tag, layer, active, persistent, position, "
                   "rotation, scale, components, children, template, overrides)");
      }
    }
  }

  // Reads one entry without interpreting its fields: their names and values are checked by
  // SceneFactory, which knows the types. The scope is stored so that ids in the fields can be
  // resolved from within the instance the entry belongs to.
  ComponentDef component(const Json& c, const Source& src, const Json& owner, const std::string& label,
                         const std::string& scope) {
    const Json* type = member(c, "type");
    if (!type || !type->is_string())
      fail(src, c.is_object() ? c : owner, label, "components",
           "each component needs a \"type\" string, got " + shortDump(c));
    ComponentDef def;
    def.type = type->get<std::string>();
    def.scope = scope;
    def.origin = at(*src.file, *src.doc, c);
    if (src.templateName) def.templateName = *src.templateName;
    for (auto it = c.begin(); it != c.end(); ++it) {
      if (it.key() == "type") continue;
      if (it.key() == "enabled") {
        if (!it->is_boolean()) fail(src, c, label, def.type + ".enabled", "expected true or false");
        def.enabled = it->get<bool>();
        continue;
      }
      // Only a pointer to the value is kept, so it stays valid as long as the document does. The
      // empty origin marks the field as the component's own rather than an override's.
      def.fields.push_back({it.key(), &*it, {}});
    }
    std::size_t size = sizeof(ComponentDef) + def.type.size() + def.scope.size() + def.origin.size() +
                       def.templateName.size();
    for (const FieldValue& f : def.fields) size += sizeof(FieldValue) + f.name.size();
    charge(size, src, c.is_object() ? c : owner, label);
    return def;
  }

  // Every object of the subtree by id, the first in file order winning, as a search would find it.
  static void indexChildren(ObjectDef& object, std::unordered_map<std::string_view, ObjectDef*>& byId) {
    for (ObjectDef& c : object.children) {
      // A parent is entered before its descendants, and emplace keeps the entry already there. The
      // keys are views of the ids, so neither the ids nor the children may change while the index
      // is in use.
      if (!c.id.empty()) byId.emplace(c.id, &c);
      indexChildren(c, byId);
    }
  }

  // "overrides": {"Type": {fields}} sets fields of the instance root's component, {"childId/Type":
  // {fields}} those of a child's. Lookups go through indexes built once, so a long list of
  // overrides on a large template stays linear.
  void applyOverrides(ObjectDef& root, const Json& overrides, const Source& src, const Json& in,
                      const std::string& inner, const std::string& label) {
    if (!overrides.is_object())
      fail(src, in, label, "overrides", "expected an object of component type -> fields");
    // Every field set by this block shares the line of the "overrides" object as its origin.
    const std::string origin = at(*src.file, *src.doc, overrides);
    std::unordered_map<std::string_view, ObjectDef*> children;
    bool childrenIndexed = false;
    std::unordered_map<const ObjectDef*, std::unordered_map<std::string, ComponentDef*>> componentIndex;
    // Holds positions, not pointers, because the field list may grow and move while overrides are
    // added.
    std::unordered_map<const ComponentDef*, std::unordered_map<std::string, std::size_t>> fieldIndex;
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
      const std::string& key = it.key();
      std::string childId, type = key;
      // Splits at the first slash: "bar/Text" means component Text of child "bar", and "Text"
      // alone means the instance's root. A child inside a nested instance is written with its
      // scope, as in "panel.bar/Text".
      if (const auto slash = key.find('/'); slash != std::string::npos) {
        childId = key.substr(0, slash);
        type = key.substr(slash + 1);
      }
      ObjectDef* target = &root;
      if (!childId.empty()) {
        // The index is built only when a key first names a child, so overrides on the root alone
        // do not walk the subtree.
        if (!childrenIndexed) indexChildren(root, children);
        childrenIndexed = true;
        // Ids in the tree carry the full scope, so in instance "hud" the key's "bar" is looked up
        // as "hud.bar". Depth does not matter, as the index covers all descendants.
        const auto found = children.find(inner + childId);
        target = found == children.end() ? nullptr : found->second;
      }
      if (!target)
        fail(src, in, label, "overrides." + key, "the template has no child with id '" + childId + "'");
      if (!it->is_object()) fail(src, in, label, "overrides." + key, "expected an object of fields");
      // try_emplace reports whether this object is new; its components are indexed only then, and
      // later keys for the same object reuse the result.
      auto [components, freshTarget] = componentIndex.try_emplace(target);
      if (freshTarget)
        for (ComponentDef& c : target->components) components->second.emplace(c.type, &c);  // the first wins
      const auto found = components->second.find(type);
      if (found == components->second.end())
        fail(src, in, label, "overrides." + key, "the template has no component " + type);
      ComponentDef* component = found->second;
      auto [index, fresh] = fieldIndex.try_emplace(component);
      if (fresh)
        for (std::size_t i = 0; i < component->fields.size(); ++i)
          index->second.emplace(component->fields[i].name, i);
      for (auto f = it->begin(); f != it->end(); ++f) {
        if (f.key() == "enabled") {
          if (!f->is_boolean())
            fail(src, in, label, "overrides." + key + ".enabled", "expected true or false");
          component->enabled = f->get<bool>();
          continue;
        }
        if (f.key() == "type")
          fail(src, in, label, "overrides." + key + ".type", "an override cannot change a component's type");
        // Charged also when a field is replaced, so the total may exceed what is really held but
        // does not miss a stored override.
        charge(sizeof(FieldValue) + f.key().size() + origin.size(), src, in, label);
        if (const auto existing = index->second.find(f.key()); existing != index->second.end()) {
          // Replacing in place keeps the field's position, and with it the order in which
          // SceneFactory sets the fields. The new origin sends errors about this value to the
          // override.
          component->fields[existing->second] = FieldValue{f.key(), &*f, origin};
        } else {
          // The position is recorded before the push, when size() is still the index the new field
          // will get. Whether the component has such a field is checked later, in
          // SceneFactory::create.
          index->second.emplace(f.key(), component->fields.size());
          component->fields.push_back(FieldValue{f.key(), &*f, origin});
        }
      }
    }
  }

  // The object t must lie inside doc, since the stored bodies point into it.
  void addTemplates(const Json& t, const std::string& file, const JsonDocument& doc, const Json& near) {
    if (!t.is_object())
      throw SceneError(at(file, doc, near), "", "templates", "expected an object of name -> object");
    for (auto it = t.begin(); it != t.end(); ++it) {
      if (!it->is_object())
        throw SceneError(at(file, doc, t), "", "templates." + it.key(),
                         "a template is an object of object keys, got " + shortDump(*it));
      // A name already present is replaced, so the last file added wins.
      templates[it.key()] = Template{&*it, file, doc};
    }
  }
};

// Turns a parse error into a SceneError that carries its position; includedBy says which scene
// asked for the file and is empty for the scene itself.
JsonDocument parseJson(const std::string& text, const std::string& file, const std::string& includedBy = {}) {
  try {
    return JsonDocument::parse(text);
  } catch (const JsonError& e) {
    throw SceneError(e.where(file), "", "", "not valid JSON (" + e.reason() + ")" + includedBy);
  }
}
}  // namespace

// The order matters: top-level keys are checked, then included templates are added, then the
// scene's own, and only then are objects expanded. Any error throws, so no partial definition is
// returned.
SceneDefinition parseScene(const std::string& text, const std::string& fileLabel,
                           const std::filesystem::path& assetsRoot) {
  SceneDefinition def;
  def.file = fileLabel;
  // Local handles: the list below grows, and copies share the same parsed value.
  const JsonDocument doc = parseJson(text, fileLabel);
  // The definition keeps a handle to each document, because its field values point into them after
  // this function returns.
  def.documents.push_back(doc);
  const Json& root = doc.root();
  if (!root.is_object()) throw SceneError(fileLabel, "", "", "a scene file holds one JSON object");
  const std::string top = at(fileLabel, doc, root);
  Parser parser;
  parser.sceneFile = fileLabel;
  for (auto it = root.begin(); it != root.end(); ++it)
    if (!isComment(it.key()) && it.key() != "name" && it.key() != "include" && it.key() != "templates" &&
        it.key() != "objects")
      throw SceneError(top, "", it.key(), "unknown key (scene keys: name, include, templates, objects)");
  if (const Json* include = member(root, "include")) {
    if (!include->is_array()) throw SceneError(top, "", "include", "expected an array of paths");
    for (std::size_t i = 0; i < include->size(); ++i) {
      const Json& inc = (*include)[i];
      const std::string field = "include[" + std::to_string(i) + "]";
      if (!inc.is_string()) throw SceneError(top, "", field, "expected a path string, got " + shortDump(inc));
      const std::string rel = inc.get<std::string>();
      const std::string byScene = "; included by " + fileLabel + " (" + field + ")";
      std::string included;
      try {
        // Paths are taken from the assets root, not from the folder of the scene file.
        included = readTextFile(assetsRoot / rel, rel);
      } catch (const TextFileError& e) {
        throw SceneError(top, "", field, "\"" + rel + "\" " + e.reason());
      }
      const JsonDocument idoc = parseJson(included, rel, byScene);
      def.documents.push_back(idoc);
      const Json& t = idoc.root();
      const std::string itop = at(rel, idoc, t);
      if (!t.is_object())
        throw SceneError(rel, "", "", "an included file holds {\"templates\": {...}}" + byScene);
      // "include" is refused here too, so included files cannot include others and no cycle can
      // arise.
      for (auto it = t.begin(); it != t.end(); ++it)
        if (!isComment(it.key()) && it.key() != "templates")
          throw SceneError(itop, "", it.key(),
                           "unknown key (an included file holds only \"templates\")" + byScene);
      const Json* templates = member(t, "templates");
      if (!templates)
        throw SceneError(itop, "", "templates", "an included file holds {\"templates\": {...}}" + byScene);
      parser.addTemplates(*templates, rel, idoc, t);
    }
  }
  // Added after the includes, so a scene can redefine an included template under the same name.
  if (const Json* templates = member(root, "templates"))
    parser.addTemplates(*templates, fileLabel, doc, root);

  if (const Json* name = member(root, "name")) {
    if (!name->is_string()) throw SceneError(top, "", "name", "expected a string, got " + shortDump(*name));
    def.name = name->get<std::string>();
  } else {
    def.name = fileLabel;
  }
  const Json* objects = member(root, "objects");
  if (!objects || !objects->is_array())
    throw SceneError(top, "", "objects", "a scene needs an \"objects\" array");
  // Borrows def.file and the local doc only while objects are read; the definitions copy their
  // origins as strings.
  const Source src{&def.file, &doc, nullptr};
  for (const Json& o : *objects) def.objects.push_back(parser.object(o, src, "", 0, 0));
  return def;
}

SceneDefinition readSceneFile(const std::filesystem::path& file, const std::filesystem::path& assetsRoot) {
  std::error_code ec;
  const auto rel = std::filesystem::relative(file, assetsRoot, ec);
  // A file under the assets root is shown by its relative path, such as "levels/a.json". If the
  // relative path cannot be made or starts with a dot, as "../a.json" does, the path is shown as
  // it was given.
  const std::string label = (!ec && !rel.empty() && rel.native()[0] != '.') ? rel.string() : file.string();
  std::string text;
  try {
    text = readTextFile(file, label);
  } catch (const TextFileError& e) {
    throw SceneError(label, "", "", e.reason());
  }
  return parseScene(text, label, assetsRoot);
}

}  // namespace engine

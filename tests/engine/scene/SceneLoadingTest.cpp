// Scene files: objects, fields, references, templates, and the errors a bad file gives.
#include <gtest/gtest.h>

#include "engine/scene/SceneError.h"
#include "tests/engine/scene/SceneFixture.h"

namespace scenetest {
namespace {

using engine::SceneError;

// Feeds scene text in JSON to the scene manager and checks either the objects it builds or the
// SceneError it throws. The tests of good scenes look objects up by name in the engine and read
// the fields of their Probe components, so a value is followed from the text to the live
// component. Bad scenes are rows of a table that pass through one parameterised test, which
// compares the parts of the caught error. The last test reads a scene list from disk, where scenes
// are found by index or name.
TEST_F(SceneTest, LoadsObjectsTransformsFieldsAndReferences) {
  auto& sm = manager();
  sm.loadFromString(R"({"name": "S", "objects": [
    {"id": "a", "name": "Alpha", "tag": "Player", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0],
     "components": [{"type": "Probe", "speed": 2.5, "label": "hi", "target": "b", "partner": "b",
                     "points": [1, 2, 3], "colour": "#ff0000",
                     "onPing": [{"target": "b", "component": "Probe", "op": "count", "arg": 4},
                                {"target": "c", "component": "SceneObject", "op": "setActive", "arg": false}]}],
     "children": [{"id": "c", "name": "Child", "position": [0, 0, 1]}]},
    {"id": "b", "name": "Beta", "active": false, "components": [{"type": "Probe", "enabled": false}]}
  ]})");
  // Objects are found by name, not by id, and a child by its parent's name, a slash and its own
  // name.
  auto* alpha = engine_.find("Alpha");
  auto* beta = engine_.find("Beta");
  auto* child = engine_.find("Alpha/Child");
  // An ASSERT ends the test here if a lookup gave null, so the checks below never dereference a
  // missing object.
  ASSERT_TRUE(alpha && beta && child);
  EXPECT_EQ(alpha->tag(), "Player");
  EXPECT_EQ(alpha->layer(), 8);
  EXPECT_FALSE(beta->activeSelf());
  // The child sits one unit along the parent's forward axis, which yaw 90 turns to +X.
  EXPECT_NEAR(child->transform().position().x, 2.0f, 1e-5f);
  // Alpha stands at (1, 2, 3), so the turned offset gives x = 1 + 1 = 2 and leaves z at 3. If the
  // parent's rotation were ignored, the child would be at x = 1, z = 4. The tolerance absorbs
  // rounding in the float rotation.
  EXPECT_NEAR(child->transform().position().z, 3.0f, 1e-5f);

  auto* probe = alpha->getComponent<Probe>();
  EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  EXPECT_EQ(probe->label, "hi");
  // Both fields hold the id "b" in the text, and that object comes after Alpha in the list, so
  // references must resolve forwards. The kind of field decides the result: target gives the
  // object, partner gives the Probe on it.
  EXPECT_EQ(probe->target.get(), beta);
  EXPECT_EQ(probe->partner.get(), beta->getComponent<Probe>());
  EXPECT_EQ(probe->points, (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(probe->colour.g, 0.0f);
  EXPECT_FALSE(beta->getComponent<Probe>()->enabled());
  EXPECT_EQ(probe->awakeCount, 1);
  EXPECT_EQ(beta->getComponent<Probe>()->awakeCount, 0);  // inactive objects are not created yet

  // One ping runs both onPing entries in the text. The first calls count with 4 on Beta's Probe,
  // which works although that object is inactive and the component disabled. The second names
  // "SceneObject" as its component and so reaches the child object itself, switching it off.
  probe->ping();
  EXPECT_EQ(beta->getComponent<Probe>()->counted, 4);
  EXPECT_FALSE(child->activeSelf());
}

TEST_F(SceneTest, TemplateInstancesCopyTheFigureScopeIdsAndTakeOverrides) {
  // The template file has to be on disk before the load, because the scene text pulls it in by its
  // relative path through "include".
  write("templates/figures.json", R"({"templates": {
    "Guard": {"name": "Guard", "layer": 5, "components": [{"type": "Probe", "speed": 1, "target": "eye"}],
              "children": [{"id": "eye", "name": "Eye"}]}}})");
  auto& sm = manager();
  sm.loadFromString(R"({"include": ["templates/figures.json"], "objects": [
    {"template": "Guard", "id": "g1", "position": [1, 0, 0]},
    {"template": "Guard", "id": "g2", "name": "Boss", "overrides": {"Probe": {"speed": 7}}},
    {"id": "watcher", "components": [{"type": "Probe", "target": "g2.eye"}]}
  ]})");
  auto* g1 = engine_.find("Guard");
  auto* boss = engine_.find("Boss");
  ASSERT_TRUE(g1 && boss);
  // The instance gives its own name but no layer, so "Boss" replaces "Guard" while layer 5 still
  // comes from the template.
  EXPECT_EQ(boss->layer(), 5);
  EXPECT_FLOAT_EQ(g1->getComponent<Probe>()->speed, 1.0f);
  // The override turns the template's speed of 1 into 7 for this instance. The other instance
  // still reads 1, so an override must not write through to the shared template.
  EXPECT_FLOAT_EQ(boss->getComponent<Probe>()->speed, 7.0f);
  // Each instance's reference finds its own eye, not the other's.
  EXPECT_EQ(g1->getComponent<Probe>()->target.get(), g1->findChild("Eye"));
  EXPECT_EQ(boss->getComponent<Probe>()->target.get(), boss->findChild("Eye"));
  // From outside an instance, an inner object is addressed by the instance id, a dot and the inner
  // id, here "g2.eye". The watcher has no name in the text and is found under its id.
  EXPECT_EQ(engine_.find("watcher")->getComponent<Probe>()->target.get(), boss->findChild("Eye"));
}

// One row of the table: a scene that must be refused and what the error must say. Object and field
// are compared whole, message may be any fragment of the text, and file is compared as a prefix.
struct BadScene {
  // Also becomes the test's name once other characters are replaced by underscores, so two rows
  // must still differ after that.
  const char* what;
  // Owns its text, because one row builds its scene at run time around 10000 repeated characters.
  std::string json;
  const char* object;  // expected in SceneError::object(), "" for none
  const char* field;   // expected in SceneError::field()
  const char* message;
  // A row can narrow the default with a line number: "level.json:2:" demands that the error points
  // at the second line of the text.
  std::string file = "level.json";  // how SceneError::file() starts
};

// SceneTest is an ordinary fixture, so the parameter comes in through WithParamInterface, which
// adds GetParam().
class BadSceneTest : public SceneTest, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadSceneTest, NamesTheFileObjectAndField) {
  const BadScene& c = GetParam();
  auto& sm = manager();
  try {
    // The scene comes from the row's text. The second argument is the name the error has to report
    // as its file.
    sm.loadFromString(c.json, "level.json");
    // Reached only when the load did not throw. An exception of another type is not caught below
    // and fails the test too.
    FAIL() << "loaded a bad scene: " << c.what;
  } catch (const SceneError& e) {
    // Taking a prefix of a shorter string gives the whole string, so a file name that is too short
    // fails the comparison instead of throwing.
    EXPECT_EQ(e.file().substr(0, c.file.size()), c.file) << e.what();
    EXPECT_EQ(e.object(), c.object) << e.what();
    EXPECT_EQ(e.field(), c.field) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
  }
  // Nothing of the bad scene is left behind.
  EXPECT_EQ(engine_.find("A"), nullptr);
}

// The numeric rows sit just past a limit. 1e400 does not fit a double, while 1e39 does but is
// beyond a float's 3.4e38. Layer 4294967304 is 2^32 + 8 and would pass as layer 8 if cut to 32
// bits before the range check; 4294967296 would likewise become 0. The template that uses itself
// adds one ".x" to the path per level until the nesting limit stops it. Errors in a component's
// field are reported as type, dot, field, such as "Probe.speed".
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneTest,
    ::testing::Values(
        BadScene{"syntax", R"({"objects": [ )", "", "", "not valid JSON"},
        BadScene{"unknown type",
                 R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Nope"}]}]})", "'a'",
                 "Nope", "unknown component type"},
        BadScene{"unknown field",
                 R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "sped": 1}]}]})",
                 "'a'", "Probe.sped", "unknown field"},
        BadScene{
            "wrong value type",
            R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "speed": "fast"}]}]})",
            "'a'", "Probe.speed", "expected float"},
        BadScene{
            "unknown id",
            R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "target": "zz"}]}]})",
            "'a'", "Probe.target", "no object with id 'zz'"},
        BadScene{"unknown operation",
                 R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe",
                     "onPing": [{"target": "a", "component": "Probe", "op": "jump"}]}]}]})",
                 "'a'", "Probe.onPing", "no operation 'jump'"},
        BadScene{"wrong argument kind",
                 R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe",
                     "onPing": [{"target": "a", "component": "Probe", "op": "count", "arg": "x"}]}]}]})",
                 "'a'", "Probe.onPing", "takes int"},
        BadScene{"duplicate id", R"({"objects": [{"id": "a", "name": "A"}, {"id": "a"}]})", "'a'", "id",
                 "used twice"},
        BadScene{"bad layer", R"({"objects": [{"id": "a", "name": "A", "layer": 40}]})", "'a'", "layer",
                 "0..31"},
        BadScene{"unknown object key", R"({"objects": [{"id": "a", "name": "A", "colour": 1}]})", "'a'",
                 "colour", "unknown key"},
        BadScene{"unknown template", R"({"objects": [{"id": "a", "template": "Ghost"}]})", "'a'", "template",
                 "unknown template"},
        BadScene{"self-using template", R"({"templates": {"T": {"children": [{"template": "T", "id": "x"}]}},
                   "objects": [{"id": "a", "template": "T"}]})",
                 "'a.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x' (template 'T')", "template", "nest deeper than 16"},
        // Numbers the JSON library cannot hold must not abort the game.
        BadScene{"number beyond double", "{\"objects\": [{\"id\": \"a\",\n \"position\": [1e400, 0, 0]}]}",
                 "", "", "number overflow", "level.json:2:"},
        BadScene{"position beyond float",
                 R"({"objects": [{"id": "a", "name": "A", "position": [1e39, 0, 0]}]})", "'a'", "position",
                 "float-sized"},
        BadScene{
            "field beyond float",
            R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "speed": -1e39}]}]})",
            "'a'", "Probe.speed", "within +-3.4e38"},
        BadScene{"layer that wraps", R"({"objects": [{"id": "a", "name": "A", "layer": 4294967304}]})", "'a'",
                 "layer", "0..31"},
        BadScene{
            "int field that wraps",
            R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "Probe", "points": [4294967296]}]}]})",
            "'a'", "Probe.points", "int from"},
        BadScene{"duplicate key", "{\"objects\": [{\"id\": \"a\",\n \"name\": \"A\", \"name\": \"B\"}]}", "",
                 "", "\"name\" appears twice", "level.json:2:"},
        BadScene{"template that is not an object",
                 R"({"templates": {"T": 5}, "objects": [{"id": "a", "template": "T"}]})", "", "templates.T",
                 "a template is an object"},
        BadScene{"template key in a template", R"({"templates": {"T": {"template": "U"}, "U": {}},
                   "objects": [{"id": "a", "template": "T"}]})",
                 "'a' (template 'T')", "template", "unknown key (template keys"},
        BadScene{"override that changes the type",
                 R"({"templates": {"T": {"components": [{"type": "Probe"}]}},
                   "objects": [{"id": "a", "template": "T", "overrides": {"Probe": {"type": "Keeper"}}}]})",
                 "'a'", "overrides.Probe.type", "cannot change"},
        BadScene{"non-string scene name", R"({"name": 3, "objects": []})", "", "name", "expected a string"},
        BadScene{"long value in a message",
                 R"({"objects": [{"id": "a", "name": "A", "position": [")" + std::string(10000, 'x') +
                     R"(", 0, 0]}]})",
                 "'a'", "position", "float-sized numbers, got [\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx..."}),
    [](const auto& p) {
      // GoogleTest accepts only letters, digits and underscores in such a name, so "self-using
      // template" becomes "self_using_template".
      std::string n = p.param.what;
      // The cast in the loop is needed because isalnum is undefined for negative values, which a
      // plain char can hold.
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(SceneTest, ASceneListNamesScenesByIndexAndName) {
  write("scenes.json", R"({"scenes": [{"index": 0, "name": "Menu", "file": "scenes/menu.json"},
                                       {"index": 2, "name": "Level 3", "file": "scenes/l3.json"}]})");
  auto list = engine::SceneList::read(root_ / "scenes.json");
  // The text "2" matches the "index" value in the file, not the position in the list: the entry is
  // the second of two.
  ASSERT_NE(list.find("2"), nullptr);
  EXPECT_EQ(list.find("2")->name, "Level 3");
  EXPECT_EQ(list.find("Level 3")->index, 2);
  // Index 2 exists, but its name is "Level 3". A lookup must match the whole name and not pick the
  // digit out of the text.
  EXPECT_EQ(list.find("Level 2"), nullptr);
  write("dup.json",
        R"({"scenes": [{"index": 0, "name": "A", "file": "a"}, {"index": 0, "name": "B", "file": "b"}]})");
  // Both entries use index 0 with different names and files, so a lookup of "0" would be
  // ambiguous; reading the list already fails.
  EXPECT_THROW(engine::SceneList::read(root_ / "dup.json"), SceneError);
}

}  // namespace
}  // namespace scenetest

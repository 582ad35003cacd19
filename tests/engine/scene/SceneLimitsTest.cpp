// The bounds of a scene file (hierarchy depth, template nesting, objects built, file size) and the
// places its mistakes are reported: templates at their own file and line, includes at the scene.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/TextFile.h"
#include "engine/scene/SceneError.h"
#include "tests/engine/scene/SceneFixture.h"

namespace scenetest {
namespace {

using engine::SceneError;

// {"objects": [{"name": "L0", "children": [{"name": "L1", ...}]}]}, `levels` objects deep.
std::string hierarchy(int levels) {
  std::string s = "{\"objects\": [";
  for (int i = 0; i < levels; ++i)
    s += "{\"name\": \"L" + std::to_string(i) + "\"" + (i + 1 < levels ? ", \"children\": [" : "");
  // The innermost object has no children array and closes with "}" alone; each one around it
  // closes its array first. Two levels give {"objects": [{"name": "L0", "children": [{"name":
  // "L1"}]}]}.
  for (int i = 0; i < levels; ++i) s += i == 0 ? "}" : "]}";
  return s + "]}";
}

// Expects `json` to be refused; returns the error.
SceneError refused(engine::SceneManager& sm, const std::string& json) {
  // Only SceneError counts as a refusal. Another exception type passes through and fails the test.
  try {
    sm.loadFromString(json, "level.json");
  } catch (const SceneError& e) {
    return e;
  }
  // Reached only when the load succeeded. The blank error lets the caller go on to its own checks
  // instead of ending the test here.
  ADD_FAILURE() << "loaded";
  return SceneError("", "", "", "");
}

TEST_F(SceneTest, APlainDeepHierarchyLoadsAndOneDeeperThanTheLimitIsRefused) {
  auto& sm = manager();
  // Nineteen levels was once taken for runaway template nesting.
  sm.loadFromString(hierarchy(19), "level.json");
  std::string path = "L0";
  for (int i = 1; i < 19; ++i) path += "/L" + std::to_string(i);
  EXPECT_NE(engine_.find(path), nullptr);
  // Exactly the limit must still load, which pins the boundary together with the refusal one level
  // deeper.
  sm.loadFromString(hierarchy(engine::kMaxHierarchyDepth), "level.json");

  const SceneError e = refused(sm, hierarchy(engine::kMaxHierarchyDepth + 1));
  EXPECT_NE(e.message().find("hierarchy is deeper than 64"), std::string::npos) << e.what();
  // 65 levels are numbered L0 to L64, so the first object past the limit of 64 is L64.
  EXPECT_EQ(e.object(), "'L64'");
}

TEST_F(SceneTest, DeepNestingInChildrenOrAFieldIsRefusedNotAStackOverflow) {
  auto& sm = manager();
  // Three ways to nest too deeply: arrays in place of children, arrays inside a component's field,
  // and real objects. Even the last must fail with the general nesting message, not the hierarchy
  // one, so the check on raw nesting has to come before objects are built.
  for (const std::string& deep :
       {std::string("{\"objects\": [{\"name\": \"A\", \"children\": ") + std::string(100000, '[') +
            std::string(100000, ']') + "}]}",
        std::string("{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", \"points\": ") +
            std::string(100000, '[') + std::string(100000, ']') + "}]}]}",
        hierarchy(3000)}) {
    const SceneError e = refused(sm, deep);
    EXPECT_NE(e.message().find("nested deeper than"), std::string::npos) << e.what();
  }
}

TEST_F(SceneTest, TemplateFanOutStopsAtTheObjectLimitAndNamesTheTemplate) {
  // T0 has four children, each Tn four instances of Tn-1: T9 would build 4^10 objects.
  std::string templates =
      R"("T0": {"children": [{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"}]})";
  // Each template refers only to the one before it, so there is no cycle to detect and only the
  // object count can stop the growth. T7 would still fit, with 4 + 16 + ... + 65536 = 87380
  // objects below it; T8 would already need 349524.
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "T" + std::to_string(i - 1);
    templates += ", \"T" + std::to_string(i) + "\": {\"children\": [";
    // The ids i0 to i3 keep the four instances of one template apart.
    for (int k = 0; k < 4; ++k)
      templates += std::string(k ? ", " : "") + "{\"template\": \"" + prev + "\", \"id\": \"i" +
                   std::to_string(k) + "\"}";
    templates += "]}";
  }
  auto& sm = manager();
  const SceneError e = refused(
      sm, "{\"templates\": {" + templates + "}, \"objects\": [{\"template\": \"T9\", \"id\": \"top\"}]}");
  EXPECT_NE(e.message().find("more than 100000 objects"), std::string::npos) << e.what();
  // The name reported is T9, the template the scene itself uses, not the inner one at which the
  // count ran over.
  EXPECT_NE(e.message().find("template 'T9' expands to too many"), std::string::npos) << e.what();
  // A refused scene must leave no partly built objects behind in the engine.
  EXPECT_TRUE(engine_.allObjects().empty());
}

TEST_F(SceneTest, ATemplateWithLongNamesUsedOftenStopsAtTheMemoryLimit) {
  // Under the object limit, but each instance would copy a megabyte of names: 80 GB in all.
  const std::string longName(1 << 20, 'n');
  std::string objects;
  // 80 instances of Big with 1000 children each make 80080 objects, below the limit of 100000, so
  // the object count cannot be what refuses this scene. At one megabyte per name, 64 MB is used up
  // within the first Big.
  for (int i = 0; i < 80; ++i)
    objects += std::string(i ? ", " : "") + "{\"template\": \"Big\", \"id\": \"b" + std::to_string(i) + "\"}";
  std::string children;
  for (int i = 0; i < 1000; ++i)
    children +=
        std::string(i ? ", " : "") + "{\"template\": \"Named\", \"id\": \"n" + std::to_string(i) + "\"}";
  auto& sm = manager();
  const SceneError e =
      refused(sm, "{\"templates\": {\"Named\": {\"name\": \"" + longName + "\"}, \"Big\": {\"children\": [" +
                      children + "]}}, \"objects\": [" + objects + "]}");
  // The failure output is cut to 200 characters because the message could carry the megabyte name.
  EXPECT_NE(e.message().find("would take more than 64 MB"), std::string::npos) << e.message().substr(0, 200);
  EXPECT_NE(e.message().find("template 'Big' expands to too many"), std::string::npos)
      << e.message().substr(0, 200);
}

TEST_F(SceneTest, TemplateMistakesPointAtTheTemplatesFileAndLine) {
  write("templates/figures.json",
        "{\"templates\": {\n"
        "  \"Guard\": {\"name\": \"Guard\",\n"
        "    \"components\": [\n"
        "      {\"type\": \"Probe\", \"speed\": \"fast\"}]},\n"
        "  \"Wall\": {\"layer\": 99},\n"
        "  \"Crate\": {\"components\": [{\"type\": \"Probe\"}]}\n"
        "}}");
  auto& sm = manager();
  const std::string include = R"({"include": ["templates/figures.json"], "objects": [)";
  const struct {
    std::string objects;
    const char* file;
    const char* object;
    const char* field;
  } cases[] = {
      {R"({"template": "Guard", "id": "g1"})", "templates/figures.json:4", "'g1' (template 'Guard')",
       "Probe.speed"},
      {R"({"template": "Wall", "id": "w1"})", "templates/figures.json:5", "'w1' (template 'Wall')", "layer"},
      // An override is the scene's own mistake, so it is reported there.
      {"\n{\"template\": \"Crate\", \"id\": \"c1\", \"overrides\": {\"Probe\": {\"speed\": true}}}",
       "level.json:2", "'c1'", "Probe.speed"},
  };
  // One manager serves the three cases, so a refused load must also leave it fit for the next.
  for (const auto& c : cases) {
    const SceneError e = refused(sm, include + c.objects + "]}");
    EXPECT_EQ(e.file(), c.file) << e.what();
    EXPECT_EQ(e.object(), c.object) << e.what();
    EXPECT_EQ(e.field(), c.field) << e.what();
  }
}

TEST_F(SceneTest, BadIncludesNameTheSceneAndItsIncludeEntry) {
  write("templates/extra.json", R"({"templates": {}, "objects": []})");
  write("templates/broken.json", "{\"templates\": {\n  \"A\": }");
  std::filesystem::create_directories(root_ / "templates/dir.json");
  // Opening a pipe for reading normally waits for a writer, and none comes here. The kind of file
  // must therefore be checked before reading, or the test would hang; /dev/zero in the cases is
  // similar, as its data never ends.
  ASSERT_EQ(::mkfifo((root_ / "templates/pipe.json").c_str(), 0600), 0);
  auto& sm = manager();
  // The split shows whom an error blames: a file that cannot be read is the scene's mistake,
  // reported at its include entry, while bad content is reported in the included file, with the
  // including scene named in the message.
  const struct {
    const char* include;
    const char* file;
    const char* field;
    const char* message;
  } cases[] = {
      {"templates/missing.json", "level.json:1", "include[1]", "\"templates/missing.json\" no such file"},
      {"/dev/zero", "level.json:1", "include[1]", "not a regular file"},
      {"templates/pipe.json", "level.json:1", "include[1]", "not a regular file"},
      {"templates/dir.json", "level.json:1", "include[1]", "is a directory"},
      {"templates/extra.json", "templates/extra.json:1", "objects", "included by level.json (include[1])"},
      {"templates/broken.json", "templates/broken.json:2:", "", "included by level.json (include[1])"},
  };
  // A good include stands first in each scene, so the bad one has index 1. An error that always
  // named the first entry would not pass.
  write("templates/ok.json", R"({"templates": {}})");
  for (const auto& c : cases) {
    const SceneError e = refused(
        sm, std::string(R"({"include": ["templates/ok.json", ")") + c.include + R"("], "objects": []})");
    // Compares only as much as the case gives: "templates/broken.json:2:" fixes the line and
    // leaves open what follows it.
    EXPECT_EQ(e.file().substr(0, std::string(c.file).size()), c.file) << e.what();
    EXPECT_EQ(e.field(), c.field) << e.what();
    EXPECT_NE(e.message().find(c.message), std::string::npos) << e.what();
  }
}

TEST_F(SceneTest, ASceneFileMustBeARegularFileOfBoundedSize) {
  // Valid JSON followed by spaces, 15 bytes over the limit in total, so size is the only reason to
  // refuse it.
  write("scenes/huge.json", "{\"objects\": []}" + std::string(engine::kMaxTextFileBytes, ' '));
  std::filesystem::create_directories(root_ / "scenes/dir.json");
  for (const char* file : {"scenes/huge.json", "scenes/dir.json"}) {
    try {
      (void)engine::readSceneFile(root_ / file, root_);
      ADD_FAILURE() << file;
    } catch (const SceneError& e) {
      // The file is named relative to the root passed in, without the temporary folder's path.
      EXPECT_EQ(e.file(), file) << e.what();
      EXPECT_TRUE(e.message().find("larger than 4 MB") != std::string::npos ||
                  e.message().find("is a directory") != std::string::npos)
          << e.what();
    }
  }
}

// One malformed scene list: `what` becomes part of the test's name, so it must be unique and made
// of letters, digits and underscores; `message` is a fragment the error must contain.
struct BadList {
  const char* what;
  std::string json;
  const char* message;
};
class BadSceneListTest : public ::testing::TestWithParam<BadList> {};

TEST_P(BadSceneListTest, IsRefusedNamingTheListAndTheEntry) {
  try {
    (void)engine::SceneList::parse(GetParam().json, "scenes.json");
    FAIL() << "accepted";
  } catch (const SceneError& e) {
    // rfind with position 0 tests for a prefix, so a line number may follow the file name.
    EXPECT_EQ(e.file().rfind("scenes.json", 0), 0u) << e.what();
    // Searches the whole text rather than message(), because fragments such as "scenes[0].fil:
    // unknown key" include the path of the entry.
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// The less obvious cases: 4294967296 is 2^32, which would become 0 if cut to 32 bits and pass as a
// valid index; 1e400 is beyond the largest double, about 1.8e308. The last entry has no "file",
// and its long name must be shortened in the message that quotes it.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadSceneListTest,
    ::testing::Values(
        BadList{"unknown_top_key", R"({"scenes": [], "scene": []})", "scene: unknown key"},
        BadList{"unknown_entry_key", R"({"scenes": [{"index": 0, "name": "A", "file": "a", "fil": "b"}]})",
                "scenes[0].fil: unknown key"},
        BadList{"index_that_wraps", R"({"scenes": [{"index": 4294967296, "name": "A", "file": "a"}]})",
                "scenes[0].index"},
        BadList{"number_beyond_double", R"({"scenes": [{"index": 1e400, "name": "A", "file": "a"}]})",
                "number overflow"},
        BadList{"duplicate_key", R"({"scenes": [{"index": 0, "index": 1, "name": "A", "file": "a"}]})",
                "appears twice"},
        BadList{"deep", "{\"scenes\": " + std::string(200, '[') + std::string(200, ']') + "}",
                "nested deeper"},
        BadList{
            "entry_dump_is_short",
            R"({"scenes": [{"index": 0, "name": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}]})",
            "got {\"index\":0,\"name\":\"xxxxxxxxxxxxxxxxxx..."}),
    [](const auto& p) { return std::string(p.param.what); });

TEST_F(SceneTest, ADirectoryInPlaceOfTheSceneListIsNamed) {
  std::filesystem::create_directories(root_ / "scenes.json");
  try {
    (void)engine::SceneList::read(root_ / "scenes.json");
    FAIL() << "read a directory";
  } catch (const SceneError& e) {
    // Compares the full text, so the message must give the bare file name and the reason, with no
    // temporary path in it.
    EXPECT_EQ(std::string(e.what()), "scenes.json: cannot read the scene list: is a directory, not a file");
  }
}

}  // namespace
}  // namespace scenetest

// Scene objects: names, tags, layers, paths, lookups by path and components by type.
#include "engine/core/SceneObject.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

using SceneObjects = CoreTest;

TEST_F(SceneObjects, LayersAreClampedToZeroThrough31) {
  SceneObject& o = engine.createObject("O");
  // The pairs lie on and just beyond both bounds. An out-of-range layer is moved to the nearest
  // bound and not wrapped: 32 becomes 31, not 0.
  for (const auto& [given, kept] :
       {std::pair{-1, 0}, std::pair{0, 0}, std::pair{9, 9}, std::pair{31, 31}, std::pair{32, 31}}) {
    o.setLayer(given);
    EXPECT_EQ(o.layer(), kept) << given;
  }
}

TEST_F(SceneObjects, TagsDefaultToUntaggedAndCompareExactly) {
  SceneObject& o = engine.createObject("O");
  // A new object carries a real tag text, so "no tag" is tested by comparing with it. The
  // comparison is case-sensitive.
  EXPECT_TRUE(o.compareTag("Untagged"));
  o.setTag("Player");
  EXPECT_TRUE(o.compareTag("Player"));
  EXPECT_FALSE(o.compareTag("player"));
}

TEST_F(SceneObjects, PathsNameTheChainFromTheRootAndFindFollowsThem) {
  SceneObject& canvas = engine.createObject("Canvas");
  SceneObject& pause = engine.createObject("Pause", &canvas);
  SceneObject& resume = engine.createObject("Resume", &pause);
  EXPECT_EQ(resume.path(), "Canvas/Pause/Resume");
  EXPECT_EQ(engine.find("Canvas/Pause/Resume"), &resume);
  EXPECT_EQ(engine.find("Canvas"), &canvas);
  // Resume is a grandchild of Canvas. Each part of a path must name a direct child of the part
  // before it; no level may be skipped.
  EXPECT_EQ(engine.find("Canvas/Resume"), nullptr);
  EXPECT_EQ(engine.find("Pause"), nullptr) << "a path starts at a root";
  EXPECT_EQ(canvas.findChild("Pause"), &pause);
  EXPECT_EQ(canvas.child(0), &pause);
  // An index past the last child gives null and does not throw.
  EXPECT_EQ(canvas.child(1), nullptr);
  EXPECT_EQ(canvas.findDescendant("Pause/Resume"), &resume);
  EXPECT_EQ(canvas.findDescendant(""), &canvas);
  EXPECT_EQ(canvas.findDescendant("Resume"), nullptr) << "below the object, one child at a time";
}

TEST_F(SceneObjects, FindLooksInTheActiveSceneBeforeThePersistentOne) {
  SceneObject& kept = engine.createObject("Music");
  // Moves the first Music to the persistent scene, so the second one can exist in the active scene
  // under the same name. The first lookup shows the fallback, the later one which scene wins.
  engine.keepAcrossLoads(kept);
  EXPECT_EQ(engine.find("Music"), &kept);
  SceneObject& local = engine.createObject("Music");
  EXPECT_EQ(engine.find("Music"), &local);
  EXPECT_EQ(&kept.scene(), &engine.persistentScene());
}

TEST_F(SceneObjects, KeepingAChildAcrossLoadsMovesItsWholeHierarchy) {
  SceneObject& root = engine.createObject("Root");
  SceneObject& child = engine.createObject("Child", &root);
  // Called on the child, yet the root moves too: parent and child stay in the same scene, and the
  // active scene is left without roots.
  engine.keepAcrossLoads(child);
  EXPECT_EQ(&root.scene(), &engine.persistentScene());
  EXPECT_EQ(&child.scene(), &engine.persistentScene());
  EXPECT_TRUE(engine.activeScene().roots().empty());
}

TEST_F(SceneObjects, AllObjectsListsEveryObjectDepthFirst) {
  SceneObject& a = engine.createObject("A");
  engine.createObject("A1", &a);
  engine.createObject("B");
  std::vector<std::string> names;
  // A parent comes before its children, and its whole subtree before the next root: A1 was created
  // under A and is listed ahead of B.
  for (SceneObject* o : engine.allObjects()) names.push_back(o->name());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "B"}));
}

TEST_F(SceneObjects, ComponentsAreFoundByTypeOnTheObjectOrBelowIt) {
  SceneObject& root = engine.createObject("Root");
  SceneObject& child = engine.createObject("Child", &root);
  Probe& p = child.addComponent<Probe>();
  // getComponent looks only at the object itself; the next line finds the same probe by searching
  // below it.
  EXPECT_EQ(root.getComponent<Probe>(), nullptr);
  EXPECT_EQ(root.getComponentInChildren<Probe>(), &p);
  // A lookup by base class also matches derived components.
  EXPECT_EQ(child.getComponent<Component>(), &p);
  EXPECT_EQ(child.getComponent(p.type()), &p);
  EXPECT_EQ(&p.object(), &child);
  EXPECT_EQ(&p.engine(), &engine);
}

// Has no default constructor, so it can be described but not created from a scene file.
class NeedsArgument : public Component {
 public:
  static constexpr const char* kTypeName = "NeedsArgument";
  static void describe(TypeBuilder<NeedsArgument>& /*t*/) {}
  explicit NeedsArgument(int value) : value_(value) {}

 private:
  int value_;
};

TEST_F(SceneObjects, AddingATypeByNameThatCannotBeCreatedFailsWithItsName) {
  engine.types().add<NeedsArgument>();
  const TypeInfo* type = engine.types().find("NeedsArgument");
  ASSERT_NE(type, nullptr);
  // Registration succeeds and the type can be found by name; only its `create` is empty, and
  // addComponent has to check for that.
  EXPECT_FALSE(type->create);
  SceneObject& o = engine.createObject("O");
  try {
    o.addComponent(*type);
    // Reached only if nothing was thrown. The try block is spelled out so that the message can be
    // checked as well as the exception type.
    ADD_FAILURE() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "type NeedsArgument cannot be created by name");
  }
  // The failed call must leave no partly added component behind.
  EXPECT_TRUE(o.components().empty());
}

}  // namespace
}  // namespace engine::test

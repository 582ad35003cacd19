// Weak references: absent after destruction, after a scene unload and after the engine is gone,
// and the single-instance static built on them.
#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

using Refs = CoreTest;

TEST_F(Refs, AReferenceReadsAbsentOnceItsObjectIsDestroyedAndEveryCopyAgrees) {
  SceneObject& a = engine.createObject("A");
  Probe& p = a.addComponent<Probe>();
  Ref<SceneObject> object = &a;
  Ref<Probe> probe = &p;
  // A Ref to a component converts to a Ref to its base class. This one and the copy below are made
  // before the destruction and must still turn absent with the others.
  Ref<Component> asComponent = probe;
  Ref<SceneObject> copy = object;

  engine.destroy(a);
  EXPECT_EQ(object.get(), &a) << "destruction waits for the end of the frame";
  engine.step(kFrame);

  for (bool present : {static_cast<bool>(object), static_cast<bool>(probe), static_cast<bool>(asComponent),
                       static_cast<bool>(copy)})
    EXPECT_FALSE(present);
  EXPECT_EQ(object.get(), nullptr);
  // expired() means that there was a target and it is gone; a reference that was never set reads
  // absent too, but is not expired.
  EXPECT_TRUE(object.expired());
  EXPECT_TRUE(object == nullptr);
}

#ifndef NDEBUG
// Following a dead reference stops a debug build at the reference, not somewhere later.
TEST_F(Refs, DereferencingAnAbsentReferenceStopsADebugBuild) {
  SceneObject& a = engine.createObject("A");
  Ref<SceneObject> dead = &a;
  engine.destroy(a);
  engine.step(kFrame);
  // EXPECT_DEATH runs the statement in a child process and matches its error output, so the test
  // itself goes on after the abort.
  EXPECT_DEATH((void)dead->name(), "dereferenced an absent Ref");
  EXPECT_DEATH((void)(*dead).name(), "dereferenced an absent Ref");
  const Ref<SceneObject> never;
  EXPECT_DEATH((void)never->name(), "dereferenced an absent Ref");
}
#endif

TEST_F(Refs, AnEmptyReferenceIsAbsentButNotExpired) {
  Ref<SceneObject> none;
  Ref<SceneObject> fromNull = nullptr;
  EXPECT_FALSE(none);
  EXPECT_FALSE(none.expired());
  EXPECT_TRUE(none == fromNull);
  SceneObject& a = engine.createObject("A");
  Ref<SceneObject> r = &a;
  // reset() returns the reference to the empty state, so expired() is false although `a` was its
  // target and is still alive.
  r.reset();
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.expired());
}

TEST_F(Refs, DestroyingOneComponentLeavesItsObjectsReferencePresent) {
  SceneObject& a = engine.createObject("A");
  Probe& p = a.addComponent<Probe>();
  Ref<SceneObject> object = &a;
  Ref<Probe> probe = &p;
  engine.destroy(p);
  engine.step(kFrame);
  EXPECT_TRUE(object);
  EXPECT_FALSE(probe);
}

TEST_F(Refs, UnloadingASceneMakesItsReferencesAbsentAndKeepsThoseOfSurvivors) {
  SceneObject& plain = engine.createObject("Plain");
  SceneObject& child = engine.createObject("Child", &plain);
  Ref<Probe> childProbe = &child.addComponent<Probe>();
  SceneObject& survivor = engine.createObject("Survivor");
  // Exempts the object from the unloading that activateScene does below.
  engine.keepAcrossLoads(survivor);
  Ref<SceneObject> plainRef = &plain;
  Ref<SceneObject> survivorRef = &survivor;
  engine.step(kFrame);

  Scene& next = engine.createScene("Next", 1);
  SceneObject& fresh = engine.createObject(next, "Fresh");
  fresh.addComponent<Probe>();
  EXPECT_EQ(journal.count("Fresh.awake"), 0) << "a scene that is not live yet runs nothing";
  engine.activateScene(next);

  // No step runs after activateScene, so the unloading, the onDestroy calls and the awakes of the
  // new scene have all happened inside that call.
  EXPECT_FALSE(plainRef);
  EXPECT_FALSE(childProbe);
  EXPECT_TRUE(survivorRef);
  EXPECT_EQ(&engine.activeScene(), &next);
  EXPECT_EQ(journal.count("Child.onDestroy"), 1);
  EXPECT_EQ(journal.count("Fresh.awake"), 1);
  EXPECT_EQ(engine.find("Survivor"), &survivor);
}

TEST(RefsAfterShutdown, ReferencesReadAbsentAfterTheEngineIsDestroyed) {
  // Declared outside the engine's block so that they outlive it: reading a Ref must work when the
  // engine that owned its target no longer exists.
  Ref<SceneObject> object;
  Ref<Component> component;
  Ref<SceneObject> survivor;
  {
    Engine e;
    e.log().setConsole(false);
    SceneObject& a = e.createObject("A");
    object = &a;
    // No CoreTest fixture is alive here, so Probe::journal is null and the probe records nothing.
    component = &a.addComponent<Probe>();
    SceneObject& s = e.createObject("S");
    e.keepAcrossLoads(s);
    survivor = &s;
    e.step(kFrame);
    ASSERT_TRUE(object && component && survivor);
  }
  EXPECT_FALSE(object);
  EXPECT_FALSE(component);
  EXPECT_FALSE(survivor);
  EXPECT_TRUE(object.expired());
}

// The single-instance pattern of the game's managers: the first one registers itself in awake;
// a later one finds a live instance and removes itself.
class Manager : public Component {
 public:
  static constexpr const char* kTypeName = "Manager";
  static void describe(TypeBuilder<Manager>& /*t*/) {}
  static inline Ref<Manager> instance;

  // Set in awake before the duplicate is removed, so a test can read it until the frame ends.
  bool sawLiveInstance = false;
  void awake() override {
    // The test is false both for a reference never set and for one whose target is gone, so a
    // manager left over from an earlier engine does not block a new one.
    if (instance) {
      sawLiveInstance = true;
      // Removes the whole object, not just the component. The return keeps `instance` on the first
      // manager.
      engine().destroy(object());
      return;
    }
    instance = this;
  }
};

TEST(SingleInstance, AStaticReferenceServesOneEngineAfterAnotherAndReadsAbsentOnceItsInstanceIsGone) {
  // The static outlives engines and tests, so it is emptied before the first check.
  Manager::instance.reset();
  {
    Engine first;
    first.log().setConsole(false);
    Manager& m1 = first.createObject("M1").addComponent<Manager>();
    // No step has run yet: awake is called within addComponent.
    EXPECT_EQ(Manager::instance.get(), &m1);
    Manager& m2 = first.createObject("M2").addComponent<Manager>();
    // Read before the step below, which removes M2 and leaves `m2` dangling.
    EXPECT_TRUE(m2.sawLiveInstance);
    first.step(kFrame);
    EXPECT_EQ(first.find("M2"), nullptr);
    EXPECT_EQ(Manager::instance.get(), &m1) << "the duplicate's removal leaves the first in place";
  }
  EXPECT_FALSE(Manager::instance) << "its engine is gone, and with it the instance";
  {
    Engine second;
    second.log().setConsole(false);
    Manager& m3 = second.createObject("M3").addComponent<Manager>();
    EXPECT_FALSE(m3.sawLiveInstance);
    EXPECT_EQ(Manager::instance.get(), &m3);
    second.destroy(m3.object());
    second.step(kFrame);
    EXPECT_FALSE(Manager::instance);
    // Within one engine too, the place is free again once the old instance is destroyed, so M4
    // registers itself.
    Manager& m4 = second.createObject("M4").addComponent<Manager>();
    EXPECT_FALSE(m4.sawLiveInstance);
    EXPECT_EQ(Manager::instance.get(), &m4);
  }
  EXPECT_FALSE(Manager::instance);
}

}  // namespace
}  // namespace engine::test

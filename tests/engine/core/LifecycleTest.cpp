// Creation, enable/disable, start and deferred destruction as components live through them.
#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

using Lifecycle = CoreTest;

// A second probe type, for objects that carry two; its lines read "<object>#2.<callback>".
class OtherProbe : public Probe {
 public:
  static constexpr const char* kTypeName = "OtherProbe";
  static void describe(TypeBuilder<OtherProbe>& /*t*/) {}

 protected:
  // The suffix comes before the dot, so a search for lines starting with "A." does not pick up
  // those of "A#2".
  std::string label() const override { return object().name() + "#2"; }
};

TEST_F(Lifecycle, CreationRunsOnceWhenTheObjectIsFirstActiveInHierarchy) {
  SceneObject& parent = inactiveObject("P");
  // The child is active itself; only its parent holds it back. That makes the hierarchy, not the
  // object's own flag, the condition under test.
  SceneObject& child = engine.createObject("C", &parent);
  child.addComponent<Probe>();
  frames(2);
  EXPECT_TRUE(journal.lines().empty()) << "nothing may run while the parent is inactive";

  parent.setActive(true);
  // Both callbacks have run by the time setActive returns, with no frame in between.
  EXPECT_EQ(journal.lines(), (Lines{"C.awake", "C.onEnable"}));

  // A second round disables and enables again but must not create again, hence one awake against
  // two onEnable.
  parent.setActive(false);
  parent.setActive(true);
  EXPECT_EQ(journal.count("C.awake"), 1);
  EXPECT_EQ(journal.count("C.onEnable"), 2);
  EXPECT_EQ(journal.count("C.onDisable"), 1);
}

TEST_F(Lifecycle, ComponentAddedToAnActiveObjectIsCreatedAndEnabledInsideAddComponent) {
  SceneObject& a = engine.createObject("A");
  a.addComponent<Probe>();
  // No frame is stepped here, so the lines can only come from addComponent itself.
  EXPECT_EQ(journal.lines(), (Lines{"A.awake", "A.onEnable"}));
}

TEST_F(Lifecycle, CreationAndEnableRunPerComponentInTheOrderTheyWereAdded) {
  SceneObject& a = inactiveObject("A");
  a.addComponent<Probe>();
  a.addComponent<OtherProbe>();
  a.setActive(true);
  // Each component is created and enabled before the next is created. A component's awake can
  // therefore not count on a later sibling having been awakened.
  EXPECT_EQ(journal.lines(), (Lines{"A.awake", "A.onEnable", "A#2.awake", "A#2.onEnable"}));
  EXPECT_EQ(a.components().size(), 2u);
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNeitherEnabledNorStartedUntilItIsEnabled) {
  SceneObject& a = inactiveObject("A");
  Probe& p = a.addComponent<Probe>();
  // Has to happen while the object is inactive. On an active object, addComponent would already
  // have run onEnable.
  p.setEnabled(false);
  a.setActive(true);
  frames(2);
  EXPECT_EQ(journal.lines(), (Lines{"A.awake"}));
  EXPECT_FALSE(p.isActiveAndEnabled());

  // Enabling runs onEnable at once, while start waits for the next frame, ahead of its update.
  // Awake is not repeated.
  p.setEnabled(true);
  frames(1);
  EXPECT_EQ(journal.lines(), (Lines{"A.awake", "A.onEnable", "A.start", "A.update", "A.afterUpdate"}));
}

// The flag is set twice in both directions, and the second call must do nothing. The frame before
// the clear gets start out of the way, so a repeated start would show.
TEST_F(Lifecycle, TheEnabledFlagRunsDisableAndEnableOnlyOnChanges) {
  SceneObject& a = engine.createObject("A");
  Probe& p = a.addComponent<Probe>();
  frames(1);
  journal.clear();

  p.setEnabled(false);
  p.setEnabled(false);
  frames(2);
  EXPECT_EQ(journal.lines(), (Lines{"A.onDisable"})) << "a disabled component gets no frame callbacks";

  journal.clear();
  p.setEnabled(true);
  p.setEnabled(true);
  frames(1);
  EXPECT_EQ(journal.lines(), (Lines{"A.onEnable", "A.update", "A.afterUpdate"})) << "start runs only once";
}

TEST_F(Lifecycle, EnablingAComponentOfAnInactiveObjectRunsNothingUntilTheObjectIsActivated) {
  SceneObject& a = engine.createObject("A");
  Probe& p = a.addComponent<Probe>();
  // Both switches are off at this point. The component needs both back on, and onEnable runs at
  // the moment the last one flips, which here is the activation.
  p.setEnabled(false);
  a.setActive(false);
  journal.clear();

  p.setEnabled(true);
  EXPECT_TRUE(journal.lines().empty());
  a.setActive(true);
  EXPECT_EQ(journal.lines(), (Lines{"A.onEnable"}));
}

// Which combinations of parent active, self active and enabled let a component receive frames.
struct ReadyCase {
  bool parentActive;
  bool selfActive;
  bool enabled;
};

class ComponentReadiness : public CoreTestWithParam<ReadyCase> {};

// The component is added while everything is active, so awake and onEnable run before the flags
// are applied. That is why only the frame callbacks and start are counted: three frames give three
// updates and one start when ready, and nothing otherwise.
TEST_P(ComponentReadiness, FrameCallbacksArriveOnlyWhenEnabledAndActiveInHierarchy) {
  const ReadyCase c = GetParam();
  SceneObject& parent = engine.createObject("P");
  SceneObject& child = engine.createObject("C", &parent);
  Probe& p = child.addComponent<Probe>();
  p.setEnabled(c.enabled);
  child.setActive(c.selfActive);
  parent.setActive(c.parentActive);
  frames(3);
  const bool ready = c.parentActive && c.selfActive && c.enabled;
  EXPECT_EQ(p.isActiveAndEnabled(), ready);
  // The object's activity must not depend on the component's enabled flag.
  EXPECT_EQ(child.activeInHierarchy(), c.parentActive && c.selfActive);
  EXPECT_EQ(journal.count("C.update"), ready ? 3 : 0);
  EXPECT_EQ(journal.count("C.afterUpdate"), ready ? 3 : 0);
  EXPECT_EQ(journal.count("C.start"), ready ? 1 : 0);
}

// All eight combinations of the three flags; just the first one is ready.
INSTANTIATE_TEST_SUITE_P(AllCombinations, ComponentReadiness,
                         ::testing::Values(ReadyCase{true, true, true}, ReadyCase{true, true, false},
                                           ReadyCase{true, false, true}, ReadyCase{true, false, false},
                                           ReadyCase{false, true, true}, ReadyCase{false, true, false},
                                           ReadyCase{false, false, true}, ReadyCase{false, false, false}),
                         [](const ::testing::TestParamInfo<ReadyCase>& p) {
                           // Joins three words into a valid and unique test name, such as
                           // ParentActiveSelfInactiveEnabled.
                           const ReadyCase& c = p.param;
                           return std::string(c.parentActive ? "ParentActive" : "ParentInactive") +
                                  (c.selfActive ? "SelfActive" : "SelfInactive") +
                                  (c.enabled ? "Enabled" : "Disabled");
                         });

TEST_F(Lifecycle, ComponentsOnAnInactiveObjectReceiveNothingAtAll) {
  SceneObject& a = inactiveObject("A");
  a.addComponent<Probe>();
  SceneObject& child = engine.createObject("Child", &a);
  child.addComponent<Probe>();
  frames(10);
  // Takes the child along as well. Neither component ever had its awake, so neither is owed an
  // onDisable or onDestroy.
  engine.destroy(a);
  frames(1);
  EXPECT_TRUE(journal.lines().empty()) << "not even destruction: they were never created";
}

TEST_F(Lifecycle, DeactivatingAParentDisablesItsChildrenAndReactivatingEnablesThemWithoutNewCreation) {
  SceneObject& parent = engine.createObject("P");
  parent.addComponent<Probe>();
  SceneObject& child = engine.createObject("C", &parent);
  child.addComponent<Probe>();
  SceneObject& grandchild = engine.createObject("G", &child);
  grandchild.addComponent<Probe>();
  frames(1);
  journal.clear();

  parent.setActive(false);
  // Disabling goes from the top down: parent, child, grandchild.
  EXPECT_EQ(journal.lines(), (Lines{"P.onDisable", "C.onDisable", "G.onDisable"}));
  // The child's own flag is left alone. This is what lets it come back by itself when the parent
  // is reactivated.
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_FALSE(grandchild.activeInHierarchy());
  journal.clear();
  frames(2);
  EXPECT_TRUE(journal.lines().empty());

  parent.setActive(true);
  frames(1);
  EXPECT_EQ(journal.ending(".onEnable"), (Lines{"P.onEnable", "C.onEnable", "G.onEnable"}));
  // The journal was cleared after the first frame, so any awake or start counted here would be a
  // second one.
  EXPECT_EQ(journal.count("C.awake") + journal.count("C.start"), 0);
  EXPECT_EQ(journal.ending(".update"), (Lines{"P.update", "C.update", "G.update"}));
}

TEST_F(Lifecycle, AChildThatIsItselfInactiveStaysUntouchedWhenItsParentToggles) {
  SceneObject& parent = engine.createObject("P");
  SceneObject& child = engine.createObject("C", &parent);
  child.addComponent<Probe>();
  // Adding the probe and switching the child off leaves lines behind, which the clear below
  // removes before the parent toggles.
  child.setActive(false);
  journal.clear();
  parent.setActive(false);
  parent.setActive(true);
  EXPECT_TRUE(journal.lines().empty());
  EXPECT_FALSE(child.activeInHierarchy());
}

TEST_F(Lifecycle, StartRunsOnceBeforeTheFirstFrameCallbacks) {
  SceneObject& a = engine.createObject("A");
  a.addComponent<Probe>();
  frames(3);
  // Switching off and on after the start must not earn the component another one.
  a.setActive(false);
  a.setActive(true);
  frames(1);
  EXPECT_EQ(journal.count("A.start"), 1);
  const Lines& l = journal.lines();
  // Stops the test here if there are fewer lines, since the indexing below does not check its
  // range.
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ((Lines{l[0], l[1], l[2], l[3]}), (Lines{"A.awake", "A.onEnable", "A.start", "A.update"}))
      << "at 60 fps the first frame has no physics step";
}

TEST_F(Lifecycle, ObjectsActivatedOrCreatedDuringAStartAreStartedInTheSamePass) {
  SceneObject& b = inactiveObject("B");
  b.addComponent<Probe>();
  SceneObject& a = engine.createObject("A");
  Probe& pa = a.addComponent<Probe>();
  // Runs within A's start, after its line is written. B and C are created and enabled on the spot,
  // and their starts join the pass that is still going on. The pass must therefore cope with a
  // list that grows while it is worked through, or B and C would miss their start before this
  // frame's updates.
  pa.whenStart = [&] {
    b.setActive(true);
    engine.createObject("C").addComponent<Probe>();
  };
  journal.clear();
  frames(1);
  EXPECT_EQ(journal.lines(),
            (Lines{"A.start", "B.awake", "B.onEnable", "C.awake", "C.onEnable", "B.start", "C.start",
                   "A.update", "B.update", "C.update", "A.afterUpdate", "B.afterUpdate", "C.afterUpdate"}));
}

TEST_F(Lifecycle, AComponentAddedDuringUpdateStartsInTheNextFrameBeforeItsFirstUpdate) {
  SceneObject& a = engine.createObject("A");
  Probe& pa = a.addComponent<Probe>();
  // The hook is called in each update of A, so without this guard the second frame would create
  // another N.
  bool added = false;
  pa.whenUpdate = [&] {
    if (added) return;
    added = true;
    engine.createObject("N").addComponent<Probe>();
  };
  frames(1);
  // Creation and enabling are immediate, but this frame's starts are already over. N gets no
  // update or afterUpdate either, because those may not come before its start.
  EXPECT_EQ(journal.starting("N."), (Lines{"N.awake", "N.onEnable"}));
  frames(1);
  EXPECT_EQ(journal.starting("N."), (Lines{"N.awake", "N.onEnable", "N.start", "N.update", "N.afterUpdate"}));
}

TEST_F(Lifecycle, AComponentDeactivatedBeforeItsStartIsStartedWhenItComesBack) {
  SceneObject& a = engine.createObject("A");
  a.addComponent<Probe>();
  // Withdrawn while its start is still due. The start is neither run for an inactive object nor
  // forgotten: it happens in the first frame after the return.
  a.setActive(false);
  frames(2);
  EXPECT_EQ(journal.count("A.start"), 0);
  a.setActive(true);
  frames(1);
  EXPECT_EQ(journal.count("A.start"), 1);
  EXPECT_EQ(journal.count("A.update"), 1);
}

// --- deferred destruction --------------------------------------------------------------------

TEST_F(Lifecycle, ADestroyedObjectStaysUntilTheEndOfTheFrameAndIsGoneAfterIt) {
  SceneObject& victim = engine.createObject("V");
  Probe& pv = victim.addComponent<Probe>();
  SceneObject& child = engine.createObject("VC", &victim);
  child.addComponent<Probe>();
  // The three references watch the object, its component and its child, which must all go
  // together.
  Ref<SceneObject> victimRef = &victim;
  Ref<Probe> probeRef = &pv;
  Ref<SceneObject> childRef = &child;

  SceneObject& killer = engine.createObject("K");
  Probe& pk = killer.addComponent<Probe>();
  bool stillThereInLate = false;
  pk.whenUpdate = [&] {
    // The frame count is already 2 while the second frame runs, so the destroy call and the check
    // in afterUpdate fall in the same frame.
    if (engine.time().frameCount() == 2) engine.destroy(victim);
  };
  pk.whenAfterUpdate = [&] {
    // Until the frame ends, the object can still be reached by reference, by name and through its
    // component.
    if (engine.time().frameCount() == 2)
      stillThereInLate = victimRef && engine.find("V") == &victim && victim.getComponent<Probe>() == &pv;
  };
  frames(1);
  journal.clear();
  engine.step(kFrame);

  EXPECT_TRUE(stillThereInLate);
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(probeRef);
  EXPECT_FALSE(childRef);
  EXPECT_TRUE(victimRef.expired());
  EXPECT_EQ(engine.find("V"), nullptr);
  // The killer alone is left. The victim's child must not have become a root in its place.
  EXPECT_EQ(engine.activeScene().roots().size(), 1u);
  // Its frame callbacks still ran in the frame of the call; disable precedes destruction.
  EXPECT_EQ(journal.starting("V."), (Lines{"V.update", "V.afterUpdate", "V.onDisable", "V.onDestroy"}));
  EXPECT_EQ(journal.starting("VC."), (Lines{"VC.update", "VC.afterUpdate", "VC.onDisable", "VC.onDestroy"}));
  // One more frame shows that the dead component is no longer called: its update count stays at
  // one.
  frames(1);
  EXPECT_EQ(journal.count("V.update"), 1);
}

TEST_F(Lifecycle, DestructionDisablesTheWholeSubtreeBeforeAnyDestroyCallback) {
  SceneObject& p = engine.createObject("P");
  p.addComponent<Probe>();
  engine.createObject("C", &p).addComponent<Probe>();
  frames(1);
  journal.clear();
  engine.destroy(p);
  frames(1);
  // The frame in which the object dies still runs its updates, so those lines are filtered out to
  // leave the teardown alone.
  const Lines teardown = [&] {
    Lines out;
    for (const auto& l : journal.lines())
      if (l.ends_with("onDisable") || l.ends_with("onDestroy")) out.push_back(l);
    return out;
  }();
  // The two passes run in opposite directions: disabling goes parent first, destruction child
  // first. When C's onDestroy runs, its parent is disabled but not yet destroyed.
  EXPECT_EQ(teardown, (Lines{"P.onDisable", "C.onDisable", "C.onDestroy", "P.onDestroy"}));
}

TEST_F(Lifecycle, OnlyCreatedComponentsGetTheDestroyCallbackAndOnlyEnabledOnesTheDisableCallback) {
  SceneObject& never = inactiveObject("Never");
  never.addComponent<Probe>();
  SceneObject& disabled = engine.createObject("Disabled");
  // The object is active, so awake and onEnable have run by the time it is disabled. It is
  // therefore owed an onDestroy but no second onDisable, and the clear removes those earlier
  // lines.
  disabled.addComponent<Probe>().setEnabled(false);
  frames(1);
  journal.clear();
  engine.destroy(never);
  engine.destroy(disabled);
  frames(1);
  EXPECT_EQ(journal.lines(), (Lines{"Disabled.onDestroy"}));
}

TEST_F(Lifecycle, DestroyingTwiceRunsTheDestroyCallbackOnce) {
  SceneObject& a = engine.createObject("A");
  a.addComponent<Probe>();
  engine.destroy(a);
  // The object is still alive here, as destruction waits for the end of the frame, so the second
  // call is valid and must not queue it twice.
  engine.destroy(a);
  frames(1);
  EXPECT_EQ(journal.count("A.onDestroy"), 1);
}

TEST_F(Lifecycle, ObjectsDestroyedByADestroyCallbackGoInTheSameEndOfFrame) {
  SceneObject& first = engine.createObject("First");
  SceneObject& second = engine.createObject("Second");
  second.addComponent<Probe>();
  Ref<SceneObject> secondRef = &second;
  // The request arrives while the end of the frame is already destroying things. It has to be
  // carried out in the same round, not left for the next frame.
  first.addComponent<Probe>().whenDestroy = [&] { engine.destroy(second); };
  engine.destroy(first);
  frames(1);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(journal.count("Second.onDestroy"), 1);
}

TEST_F(Lifecycle, DestroyingOneComponentKeepsItsObjectAndHidesTheComponentAtOnce) {
  SceneObject& a = engine.createObject("A");
  OtherProbe& other = a.addComponent<OtherProbe>();
  Probe& keep = a.addComponent<Probe>();
  Ref<OtherProbe> otherRef = &other;
  frames(1);
  journal.clear();

  engine.destroy(other);
  // From the call on, lookup and lifetime differ: code that searches no longer finds the
  // component, while a reference held earlier still works.
  EXPECT_EQ(a.getComponent<OtherProbe>(), nullptr) << "lookups skip a component that is going away";
  EXPECT_TRUE(otherRef) << "but it lives until the end of the frame";
  frames(1);
  EXPECT_FALSE(otherRef);
  EXPECT_EQ(a.components().size(), 1u);
  EXPECT_EQ(a.getComponent<Probe>(), &keep);
  // The destroyed one still had its callbacks in its last frame.
  EXPECT_EQ(journal.lines(), (Lines{"A#2.update", "A.update", "A#2.afterUpdate", "A.afterUpdate",
                                    "A#2.onDisable", "A#2.onDestroy"}));
}

TEST_F(Lifecycle, AnObjectCreatedAndDestroyedInTheSameFrameIsCreatedAndDestroyedCleanly) {
  SceneObject& a = engine.createObject("A");
  a.addComponent<Probe>().whenUpdate = [&] {
    SceneObject& t = engine.createObject("T");
    t.addComponent<Probe>();
    engine.destroy(t);
  };
  frames(1);
  // T gets no start, because the starts of this frame were over when it was created. It was
  // enabled, though, so its disable and destroy callbacks are still due.
  EXPECT_EQ(journal.starting("T."), (Lines{"T.awake", "T.onEnable", "T.onDisable", "T.onDestroy"}));
  EXPECT_EQ(engine.find("T"), nullptr);
}

TEST_F(Lifecycle, ShuttingTheEngineDownDisablesAndDestroysEveryCreatedComponent) {
  Journal local;
  // The journal pointer is shared by all probes, so it is redirected for as long as the second
  // engine lives. The local journal is declared outside the inner block because that engine's
  // destructor still writes to it.
  Probe::journal = &local;
  {
    Engine e;
    e.log().setConsole(false);
    e.createObject("A").addComponent<Probe>();
    SceneObject& kept = e.createObject("Kept");
    kept.addComponent<Probe>();
    e.keepAcrossLoads(kept);
    e.step(kFrame);
    // Clears the lines of creation and of the frame, so that what remains comes from the
    // destructor at the end of the block.
    local.clear();
  }
  // Being kept across loads does not spare an object from shutdown; it is torn down after those of
  // the scene.
  EXPECT_EQ(local.lines(), (Lines{"A.onDisable", "A.onDestroy", "Kept.onDisable", "Kept.onDestroy"}));
  // Must be done before the local journal goes out of scope, or the static pointer would be left
  // dangling for later probes.
  Probe::journal = &journal;
}

// Leaves something behind when it goes, as an explosion effect would.
class Spawner : public Component {
 public:
  static constexpr const char* kTypeName = "Spawner";
  static void describe(TypeBuilder<Spawner>& /*t*/) {}
  // Uses the engine and its own object's name from within onDestroy, so both must still be usable
  // at that point, during shutdown as well.
  void onDestroy() override { engine().createObject(object().name() + "Debris").addComponent<Probe>(); }
};

// The debris appears while the engine is already tearing down, so one pass over the objects known
// at the start would miss it. Shutdown has to continue until nothing is left.
TEST_F(Lifecycle, DestructionCallbacksAtShutdownMayCreateObjectsAndThoseAreTornDownToo) {
  Journal local;
  Probe::journal = &local;
  {
    Engine e;
    e.log().setConsole(false);
    e.createObject("Plain").addComponent<Spawner>();
    SceneObject& kept = e.createObject("Kept");
    kept.addComponent<Spawner>();
    e.keepAcrossLoads(kept);
    e.step(kFrame);
  }
  for (const char* debris : {"PlainDebris.", "KeptDebris."}) {
    // A complete life without a start, since no frame follows. Lines are compared per object, so
    // the order between the two pieces of debris is left open.
    EXPECT_EQ(local.starting(debris),
              (Lines{std::string(debris) + "awake", std::string(debris) + "onEnable",
                     std::string(debris) + "onDisable", std::string(debris) + "onDestroy"}));
  }
  Probe::journal = &journal;
}

}  // namespace
}  // namespace engine::test

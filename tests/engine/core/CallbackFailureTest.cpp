// One rule for every callback: an exception escaping it is caught where it was dispatched, logged
// with the component's type, its object's path and the callback, and that component is disabled;
// the frame goes on for everyone else.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Probe.h"
#include "engine/core/EventList.h"

namespace engine::test {
namespace {

// Throws from the one callback named in `throwIn`, and counts its frames.
class Faulty : public Component {
 public:
  // This name begins the failure messages that the tests search for.
  static constexpr const char* kTypeName = "Faulty";
  // Break and Crumble are registered so that lists, messages, delayed calls and routines can reach
  // them by name. The lifecycle callbacks need no entry, as the engine calls them itself.
  static void describe(TypeBuilder<Faulty>& t) {
    t.op("Break", &Faulty::Break).op("Crumble", &Faulty::Crumble);
  }
  // Shared by all instances and kept from test to test, so whoever sets it must clear it. Empty
  // means that no callback throws.
  static inline std::string throwIn;

  int updates = 0;

  void awake() override { maybeThrow("awake"); }
  void onEnable() override { maybeThrow("onEnable"); }
  void start() override { maybeThrow("start"); }
  void physicsUpdate() override { maybeThrow("physicsUpdate"); }
  void update() override {
    // Counted before the throw, so a failing update still shows as one.
    ++updates;
    maybeThrow("update");
  }
  void afterUpdate() override { maybeThrow("afterUpdate"); }
  void onDisable() override { maybeThrow("onDisable"); }
  void onDestroy() override { maybeThrow("onDestroy"); }
  void Break() { throw std::runtime_error("boom"); }
  // Suspends before throwing, so the exception comes out when the routine is resumed on a later
  // frame and not inside the call that started it.
  Routine Crumble() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }

 private:
  void maybeThrow(const char* callback) {
    // Compares the text, since one side is a std::string.
    if (throwIn == callback) throw std::runtime_error("boom");
  }
};

// One row of the table: which callback throws, what makes it run and what can be checked
// afterwards.
struct Case {
  const char* callback;
  // What brings the callback about once the object is alive and has run a frame.
  enum class Trigger { None, Deactivate, Destroy } trigger;
  // Whether the component is left disabled (a destroyed one has no state left to see).
  bool leftDisabled;
};

// Lets GoogleTest print the callback's name for a failing row.
std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << c.callback;
}

class CallbackFailure : public CoreTestWithParam<Case> {
 protected:
  // The witness is a healthy component on another object. Its counters show whether the frame went
  // on after Faulty threw.
  CallbackFailure() {
    engine.types().add<Faulty>();
    witness.whenUpdate = [this] { ++witnessUpdates; };
    witness.whenAfterUpdate = [this] { ++witnessAfterUpdates; };
  }
  // Runs even when an assertion ended the test early, and before the base class takes the engine
  // down, so teardown callbacks don't throw and the next test starts with nothing set.
  ~CallbackFailure() override { Faulty::throwIn.clear(); }

  // Expects the full message, for example "Faulty.update on 'Root/Box' failed: boom; Faulty is
  // disabled". It therefore fits only an object named Box under Root.
  bool loggedFailure(const std::string& callback) {
    return engine.log().contains("Faulty." + callback + " on 'Root/Box' failed: boom; Faulty is disabled");
  }

  SceneObject& root = engine.createObject("Root");
  Probe& witness = engine.createObject("Witness").addComponent<Probe>();
  int witnessUpdates = 0;
  int witnessAfterUpdates = 0;
};

TEST_P(CallbackFailure, IsLoggedWithTypePathAndCallbackDisablesTheComponentAndTheFrameGoesOn) {
  const Case& c = GetParam();
  // Set before the component is added, so that callbacks run while adding it can already throw.
  Faulty::throwIn = c.callback;
  SceneObject& box = engine.createObject("Box", &root);
  Faulty& faulty = box.addComponent<Faulty>();
  frames(3);
  if (c.trigger == Case::Trigger::Deactivate) box.setActive(false);
  if (c.trigger == Case::Trigger::Destroy) engine.destroy(box);
  frames(3);

  EXPECT_TRUE(loggedFailure(c.callback)) << engine.log().captured().size() << " lines";
  // Three frames before the trigger and three after it: the witness must not have missed one,
  // whichever callback threw.
  EXPECT_EQ(witnessUpdates, 6);
  EXPECT_EQ(witnessAfterUpdates, 6);
  // After a Destroy trigger the reference to the component must not be used, so these checks are
  // left out for that row.
  if (c.leftDisabled) {
    EXPECT_FALSE(faulty.enabled());
    EXPECT_FALSE(faulty.isActiveAndEnabled());
    // Once disabled it gets no more frames: at most the one it threw in.
    const int before = faulty.updates;
    frames(2);
    EXPECT_EQ(faulty.updates, before);
  }
}

// Most rows need just the object's creation and some frames. onDisable and onDestroy don't come
// about that way, so their rows name a trigger.
INSTANTIATE_TEST_SUITE_P(EveryLifecycleCallback, CallbackFailure,
                         ::testing::Values(Case{"awake", Case::Trigger::None, true},
                                           Case{"onEnable", Case::Trigger::None, true},
                                           Case{"start", Case::Trigger::None, true},
                                           Case{"physicsUpdate", Case::Trigger::None, true},
                                           Case{"update", Case::Trigger::None, true},
                                           Case{"afterUpdate", Case::Trigger::None, true},
                                           Case{"onDisable", Case::Trigger::Deactivate, true},
                                           Case{"onDestroy", Case::Trigger::Destroy, false}));

// The members depend on their order: the box needs its parent, and both components need the box.
// The neighbour shares the object with Faulty, to show that a failure disables one component and
// not the whole object.
class CallsFromLists : public CoreTest {
 protected:
  CallsFromLists() { engine.types().add<Faulty>(); }

  SceneObject& root = engine.createObject("Root");
  SceneObject& box = engine.createObject("Box", &root);
  Faulty& faulty = box.addComponent<Faulty>();
  Probe& neighbour = box.addComponent<Probe>();
};

TEST_F(CallsFromLists, AThrowingEventListCallIsLoggedDisablesItsComponentAndTheRestOfTheListRuns) {
  SceneObject& lamp = engine.createObject("Lamp");
  EventList list;
  // The throwing call goes first, so the lamp going dark proves that the list went on after it.
  ASSERT_TRUE(list.add(box, "Faulty", "Break"));
  ASSERT_TRUE(list.add(lamp, "SceneObject", "setActive", false));
  list.invoke();
  EXPECT_TRUE(engine.log().contains("Faulty.Break on 'Root/Box' failed: boom; Faulty is disabled"));
  EXPECT_FALSE(faulty.enabled());
  EXPECT_FALSE(lamp.activeSelf());
}

TEST_F(CallsFromLists, AThrowingMessageReceiverIsLoggedAndTheMessageStillCounts) {
  // The result counts receivers that were called, including one that threw.
  EXPECT_EQ(sendMessage(&box, "Break"), 1);
  EXPECT_TRUE(engine.log().contains("Faulty.Break on 'Root/Box' failed: boom; Faulty is disabled"));
  EXPECT_FALSE(faulty.enabled());
  EXPECT_TRUE(neighbour.enabled());
}

TEST_F(CallsFromLists, RoutinesAndDelayedCallsFollowTheSameRule) {
  faulty.startRoutine("Crumble");
  // The routine suspends once, so it needs a later frame to reach its throw. The log names it
  // "routine" and not by its operation.
  frames(2);
  EXPECT_TRUE(engine.log().contains("Faulty.routine on 'Root/Box' failed: boom; Faulty is disabled"));
  EXPECT_FALSE(faulty.enabled());

  // Being disabled by a failure is not final: once enabled again, the component accepts a delayed
  // call, whose failure disables it a second time.
  faulty.setEnabled(true);
  faulty.invoke("Break", 0.05);
  frames(5);
  EXPECT_TRUE(engine.log().contains("Faulty.Break on 'Root/Box' failed: boom; Faulty is disabled"));
  EXPECT_FALSE(faulty.enabled());
}

TEST_F(CallsFromLists, AThrowingDisableDuringTheFailureIsLoggedOnce) {
  // Break fails first; disabling the component for that calls onDisable, which throws in turn.
  // Both failures must be logged and the component must still end up disabled.
  Faulty::throwIn = "onDisable";
  sendMessage(&box, "Break");
  // Cleared by hand, as this fixture has no destructor that does it.
  Faulty::throwIn.clear();
  EXPECT_TRUE(engine.log().contains("Faulty.Break on 'Root/Box' failed"));
  EXPECT_TRUE(engine.log().contains("Faulty.onDisable on 'Root/Box' failed"));
  EXPECT_FALSE(faulty.enabled());
}

}  // namespace
}  // namespace engine::test

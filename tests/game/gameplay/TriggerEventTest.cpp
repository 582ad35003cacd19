// Trigger events run their lists only for objects whose tag matches exactly; activation events
// run theirs when their object comes and goes.
#include "game/gameplay/TriggerEvent.h"

#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/OnEnableDisable.h"
#include "game/gameplay/TaskBar.h"

namespace game::testing {
namespace {

// Keeps one counter for each kind of contact, so a list run for the wrong kind shows in the wrong
// counter. The operations are named because event lists bind to them by string.
class Tally : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Tally";
  static void describe(engine::TypeBuilder<Tally>& t) {
    t.op("enter", &Tally::enter).op("stay", &Tally::stay).op("exit", &Tally::exit);
  }
  void enter() { ++entered; }
  void stay() { ++stayed; }
  void exit() { ++left; }
  int entered = 0, stayed = 0, left = 0;
};

// Contacts through the physics layer's own dispatch, without moving bodies.
enum class Contact { Enter, Stay, Exit };
// The volume is passed as a component, but the dispatch works on its object, so a contact reaches
// the volume the way the physics layer would send it. Tests can then fix the exact order and
// number of contacts.
void contact(engine::Component& volume, engine::SceneObject& other, Contact kind) {
  switch (kind) {
    case Contact::Enter: engine::PhysicsWorld::dispatchTriggerEnter(volume.object(), other); break;
    case Contact::Stay: engine::PhysicsWorld::dispatchTriggerStay(volume.object(), other); break;
    case Contact::Exit: engine::PhysicsWorld::dispatchTriggerExit(volume.object(), other); break;
  }
}

// One volume that reacts to the tag "Player", with its three lists bound to the three operations
// of a single listener. No physics service is added, so the contacts sent by the tests are the
// only ones.
class TriggerFixture : public ::testing::Test {
 protected:
  TriggerFixture() {
    e.log().setConsole(false);
    registerGameTypes(e.types());
    auto& listener = e.createObject("Listener");
    tally = &listener.addComponent<Tally>();
    trigger = &e.createObject("Volume").addComponent<TriggerEvent>();
    trigger->tagName = "Player";
    EXPECT_TRUE(trigger->onTriggerEnter.add(listener, "Tally", "enter"));
    EXPECT_TRUE(trigger->onTriggerStay.add(listener, "Tally", "stay"));
    EXPECT_TRUE(trigger->onTriggerExit.add(listener, "Tally", "exit"));
  }

  // Each call makes a new object, even for the same tag. Calling it twice gives two separate
  // visitors, which the test of two entering objects relies on.
  engine::SceneObject& tagged(const std::string& tag) {
    auto& o = e.createObject("Other");
    o.setTag(tag);
    return o;
  }

  engine::Engine e;
  Tally* tally = nullptr;
  TriggerEvent* trigger = nullptr;
};

// One row of the tag test: the visitor's tag, and whether the lists should run for it.
struct TagCase {
  const char* tag;
  bool runs;
};

class TriggerTags : public TriggerFixture, public ::testing::WithParamInterface<TagCase> {};

TEST_P(TriggerTags, OnlyTheExactTagRunsTheLists) {
  auto& other = tagged(GetParam().tag);
  contact(*trigger, other, Contact::Enter);
  contact(*trigger, other, Contact::Stay);
  contact(*trigger, other, Contact::Stay);
  contact(*trigger, other, Contact::Exit);
  // The contacts sent are one enter, two stays and one exit. A matching tag gives 1, 2 and 1, and
  // any other tag gives 0 for all three.
  const int n = GetParam().runs ? 1 : 0;
  EXPECT_EQ(tally->entered, n);
  EXPECT_EQ(tally->stayed, 2 * n);
  EXPECT_EQ(tally->left, n);
}

// The comparison respects case and length: "player" and "PLAYER" fail, and so does "Player " with
// its trailing space.
INSTANTIATE_TEST_SUITE_P(Tags, TriggerTags,
                         ::testing::Values(TagCase{"Player", true}, TagCase{"player", false},
                                           TagCase{"PLAYER", false}, TagCase{"Enemy", false},
                                           TagCase{"Untagged", false}, TagCase{"Player ", false}));

// The volume does not remember that someone is already inside. Each matching arrival runs the
// enter list again, so actions bound to it must bear being repeated.
TEST_F(TriggerFixture, TwoMatchingObjectsEnteringRunTheEnterListTwice) {
  contact(*trigger, tagged("Player"), Contact::Enter);
  contact(*trigger, tagged("Player"), Contact::Enter);
  EXPECT_EQ(tally->entered, 2);
}

TEST_F(TriggerFixture, EnterListCanStartATask) {
  auto& taskObject = e.createObject("Task");
  auto& task = taskObject.addComponent<TaskBar>();
  ASSERT_TRUE(trigger->onTriggerEnter.add(taskObject, "TaskBar", "Task"));
  // The task starts within the dispatch itself: isLoading is true with no frame run in between.
  contact(*trigger, tagged("Player"), Contact::Enter);
  EXPECT_TRUE(task.isLoading);
}

TEST(TriggerEventInTheWorld, BodyCarriedThroughTheVolumeRunsEnterAndExitOnce) {
  engine::Engine e;
  e.log().setConsole(false);
  registerGameTypes(e.types());
  // Here contacts come from real overlaps found while the engine steps, so the world must be a
  // service of this engine before the colliders are added.
  e.emplaceService<engine::PhysicsWorld>(e);
  auto& listener = e.createObject("Listener");
  auto& tally = listener.addComponent<Tally>();
  auto& zone = e.createObject("Zone");
  zone.addComponent<engine::BoxCollider>().setSize({2, 2, 2});
  zone.getComponent<engine::BoxCollider>()->setTrigger(true);
  auto& trigger = zone.addComponent<TriggerEvent>();
  trigger.tagName = "Player";
  ASSERT_TRUE(trigger.onTriggerEnter.add(listener, "Tally", "enter"));
  ASSERT_TRUE(trigger.onTriggerExit.add(listener, "Tally", "exit"));
  auto& player = e.createObject("Player");
  player.setTag("Player");
  player.transform().setPosition({-4, 0, 0});
  player.addComponent<engine::BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
  auto& body = player.addComponent<engine::Rigidbody>();
  // A kinematic body is moved by the code below through its transform, so gravity and collisions
  // do not alter its path.
  body.setKinematic(true);
  // Each frame moves 0.05 units, so 160 frames take the body from -4 to 4. With the volume
  // reaching from -1 to 1 and the body 0.25 to each side, they overlap between about -1.25 and
  // 1.25. The step is small enough not to jump over the volume.
  for (int i = 0; i < 160; ++i) {  // 8 units at 3 units a second
    player.transform().translate({3.0f * static_cast<float>(kFrame), 0, 0});
    e.step(kFrame);
  }
  // The overlap lasts about 50 frames, yet entering and leaving are each reported once.
  EXPECT_EQ(tally.entered, 1);
  EXPECT_EQ(tally.left, 1);
}

TEST(OnEnableDisable, RunsItsListsOnActivationDeactivationAndDestruction) {
  engine::Engine e;
  e.log().setConsole(false);
  registerGameTypes(e.types());
  auto& listener = e.createObject("Listener");
  auto& tally = listener.addComponent<Tally>();
  auto& watched = e.createObject("Watched");
  // The object is inactive while the lists are bound. On an active object the first activation
  // would have passed before anything could hear it.
  watched.setActive(false);
  auto& events = watched.addComponent<OnEnableDisable>();
  ASSERT_TRUE(events.onEnable.add(listener, "Tally", "enter"));
  ASSERT_TRUE(events.onDisable.add(listener, "Tally", "exit"));
  watched.setActive(true);
  EXPECT_EQ(tally.entered, 1);
  watched.setActive(false);
  EXPECT_EQ(tally.left, 1);
  watched.setActive(true);
  // Switching off the component alone, with its object still active, also runs the disable list.
  // The enable count is already 2 from the second activation.
  events.setEnabled(false);
  EXPECT_EQ(tally.entered, 2);
  EXPECT_EQ(tally.left, 2);
  events.setEnabled(true);
  e.destroy(watched);
  // Destruction takes effect during the step, and it runs the disable list a third time. The
  // enable count of 3 comes from two activations and one setEnabled(true).
  e.step(kFrame);
  EXPECT_EQ(tally.entered, 3);
  EXPECT_EQ(tally.left, 3);
}

}  // namespace
}  // namespace game::testing

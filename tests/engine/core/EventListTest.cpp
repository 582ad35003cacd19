// Event lists (read from JSON, run in order, skipping what is gone) and named messages.
#include "engine/core/EventList.h"

#include <ostream>

#include <gtest/gtest.h>

#include "Probe.h"
#include "StubLoadContext.h"

namespace engine::test {
namespace {

// Keeps one shared record of calls across every component, so their order is visible.
class Door : public Component {
 public:
  // Part of each recorded line, and the name by which lists refer to this type.
  static constexpr const char* kTypeName = "Door";
  // Play is overloaded, so each cast picks one member function; without it the address would be
  // ambiguous. Registering the three under one name makes them alternatives that are told apart by
  // their argument.
  static void describe(TypeBuilder<Door>& t) {
    t.op("Open", &Door::Open)
        .op("SetSpeed", &Door::SetSpeed)
        .op("Lock", &Door::Lock)
        .op("VideoWatches", &Door::VideoWatches)
        .op("Swing", &Door::Swing)
        .op("Play", static_cast<void (Door::*)()>(&Door::Play))
        .op("Play", static_cast<void (Door::*)(int)>(&Door::Play))
        .op("Play", static_cast<void (Door::*)(const std::string&)>(&Door::Play))
        .op("Point", &Door::Point);
  }
  // Points at the running fixture's vector. While it is null, calls are carried out but not
  // recorded.
  static inline std::vector<std::string>* record = nullptr;

  void Open() { note("Open"); }
  // Json spells the number, so a float holding 3 is recorded as "3.0". That shows the integer was
  // converted on its way in.
  void SetSpeed(float v) { note("SetSpeed " + Json(v).dump()); }
  void Lock(bool on) { note(std::string("Lock ") + (on ? "true" : "false")); }
  void VideoWatches() { note("VideoWatches"); }
  // Leaves a line on each side of the suspension, so a test can see that the first half runs at
  // once and the second a frame later.
  Routine Swing() {
    note("Swing begins");
    co_await NextFrame{};
    note("Swing ends");
  }
  void Play() { note("Play()"); }
  void Play(int n) { note("Play(int " + std::to_string(n) + ")"); }
  void Play(const std::string& s) { note("Play(string " + s + ")"); }
  // Accepts null and records it as such.
  void Point(SceneObject* at) { note("Point " + (at ? at->name() : std::string("null"))); }

 protected:
  // Builds lines such as "Front.Door.Open" from the object's name, the type and the call.
  void note(const std::string& what) {
    if (record) record->push_back(object().name() + "." + kTypeName + "." + what);
  }
};

// Shares one operation name with Door, and has none of the others.
class Screen : public Component {
 public:
  static constexpr const char* kTypeName = "Screen";
  static void describe(TypeBuilder<Screen>& t) { t.op("VideoWatches", &Screen::VideoWatches); }
  // Writes to Door's record and not one of its own, so calls to both types appear in a single
  // order.
  void VideoWatches() {
    if (Door::record) Door::record->push_back(object().name() + ".Screen.VideoWatches");
  }
};

class Events : public CoreTest {
 protected:
  // The ids given to the load context are lower case while the object names are capitalised, so an
  // expected text shows which of the two was used.
  Events() {
    Door::record = &calls;
    engine.types().add<Door>();
    engine.types().add<Screen>();
    front.addComponent<Door>();
    back.addComponent<Door>();
    ctx.addObject("front", front);
    ctx.addObject("back", back);
    ctx.addObject("lamp", lamp);
    ctx.addObject("plain", plain);
  }
  // Clears the static pointer before the vector it points at is destroyed with the fixture.
  ~Events() override { Door::record = nullptr; }

  // Goes through the same codec as a field of a component. Targets are looked up by id in the
  // context while reading, and a faulty list throws FieldError before anything is invoked.
  EventList read(const std::string& json) {
    EventList list;
    FieldCodec<EventList>::read(Json::parse(json), list, ctx);
    return list;
  }

  std::vector<std::string> calls;
  SceneObject& front = engine.createObject("Front");
  SceneObject& back = engine.createObject("Back");
  SceneObject& lamp = engine.createObject("Lamp");
  SceneObject& plain = engine.createObject("Plain");
  StubLoadContext ctx{engine};
};

TEST_F(Events, AListRunsItsCallsInOrderIncludingSetActiveOfTheObjectItself) {
  const EventList list = read(R"([
    {"target": "front", "component": "Door", "op": "Open"},
    {"target": "lamp", "component": "SceneObject", "op": "setActive", "arg": false},
    {"target": "back", "component": "Door", "op": "SetSpeed", "arg": 2.5},
    {"target": "front", "component": "Door", "op": "Lock", "arg": true},
    {"target": "back", "component": "Door", "op": "Point", "arg": "lamp"}
  ])");
  ASSERT_EQ(list.size(), 5u);
  list.invoke();
  // Five calls leave four lines, because setActive goes to the object and not to a Door; the
  // lamp's state stands in for the missing line.
  EXPECT_EQ(calls, (std::vector<std::string>{"Front.Door.Open", "Back.Door.SetSpeed 2.5",
                                             "Front.Door.Lock true", "Back.Door.Point Lamp"}));
  EXPECT_FALSE(lamp.activeSelf());
  // Written out, a call shows the target's id, "front", and not the object's name.
  EXPECT_EQ(FieldCodec<EventList>::write(list)[0], Json("front.Door.Open"));
}

TEST_F(Events, CallsToADestroyedTargetAreSkippedAndTheRestStillRun) {
  const EventList list = read(R"([
    {"target": "front", "component": "Door", "op": "Open"},
    {"target": "lamp", "component": "SceneObject", "op": "setActive", "arg": false},
    {"target": "back", "component": "Door", "op": "Open"}
  ])");
  engine.destroy(front);
  engine.destroy(lamp);
  // Lets the destruction finish. The list was read while both objects were alive, so its targets
  // vanish after loading.
  frames(1);
  list.invoke();
  EXPECT_EQ(calls, std::vector<std::string>{"Back.Door.Open"});
}

TEST_F(Events, ACallToAnObjectWithoutTheComponentIsSkippedWithAWarning) {
  // A target that exists but lacks the component passes loading; the mismatch is noticed when the
  // call is made.
  const EventList list = read(R"([
    {"target": "plain", "component": "Door", "op": "Open"},
    {"target": "back", "component": "Door", "op": "Open"}
  ])");
  list.invoke();
  EXPECT_EQ(calls, std::vector<std::string>{"Back.Door.Open"});
  // The warning gives both the id from the list, plain, and the object's name, Plain.
  EXPECT_TRUE(engine.log().contains("event plain.Door.Open: 'Plain' has no Door"));
}

TEST_F(Events, ACallToARoutineOperationStartsTheRoutine) {
  // The list is a temporary that is gone after this statement, yet the routine finishes a frame
  // later, so a running routine doesn't depend on the list that started it.
  read(R"([{"target": "front", "component": "Door", "op": "Swing"}])").invoke();
  EXPECT_EQ(calls, std::vector<std::string>{"Front.Door.Swing begins"});
  frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Front.Door.Swing begins", "Front.Door.Swing ends"}));
}

// One way to write the argument and the line that the chosen overload records.
struct OverloadCase {
  const char* name;
  const char* argJson;  // nullptr: no "arg" key
  const char* expected;
};

// Makes GoogleTest show the case's name in place of the struct's raw bytes.
void PrintTo(const OverloadCase& c, std::ostream* os) {
  *os << c.name;
}

// Events is a plain fixture, so the parameter comes in through the separate interface class.
class Overloads : public Events, public ::testing::WithParamInterface<OverloadCase> {};

TEST_P(Overloads, AreChosenByTheJsonTypeOfTheArgument) {
  const OverloadCase& c = GetParam();
  // Leaves the object and the array open so the argument can be put in. AnInteger becomes [{...,
  // "op": "Play", "arg": 3}], and with no argument the brackets close directly.
  std::string json = R"([{"target": "front", "component": "Door", "op": "Play")";
  if (c.argJson) json += std::string(R"(, "arg": )") + c.argJson;
  json += "}]";
  read(json).invoke();
  EXPECT_EQ(calls, std::vector<std::string>{c.expected});
}

// The last argument turns each case's name into the test's name, so names must be unique and hold
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Play, Overloads,
    ::testing::Values(OverloadCase{"NoArgument", nullptr, "Front.Door.Play()"},
                      OverloadCase{"AnInteger", "3", "Front.Door.Play(int 3)"},
                      OverloadCase{"AString", "\"loud\"", "Front.Door.Play(string loud)"}),
    [](const ::testing::TestParamInfo<OverloadCase>& p) { return std::string(p.param.name); });

// No overload takes an int here, so the whole number is widened: 3 is recorded as 3.0.
TEST_F(Events, AnIntegerArgumentFitsAFloatOperation) {
  read(R"([{"target": "front", "component": "Door", "op": "SetSpeed", "arg": 3}])").invoke();
  EXPECT_EQ(calls, std::vector<std::string>{"Front.Door.SetSpeed 3.0"});
}

// A faulty list and the complete error text for it.
struct BadListCase {
  const char* name;
  const char* json;
  const char* message;
};

void PrintTo(const BadListCase& c, std::ostream* os) {
  *os << c.name;
}

class BadLists : public Events, public ::testing::WithParamInterface<BadListCase> {};

// The comparison is for equality, so any change to the wording of an error has to be repeated in
// the table. Nothing is invoked: reading alone must fail.
TEST_P(BadLists, FailAtLoadWithTheCallIndexAndTheReason) {
  const BadListCase& c = GetParam();
  try {
    read(c.json);
    ADD_FAILURE() << "no error";
  } catch (const FieldError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// Call indices count from zero. In UnknownOperation the first call is valid, so the message says
// "call 1". NotAnArray has no index, as there is no call to point at.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLists,
    ::testing::Values(
        BadListCase{"NotAnArray", R"({"target": "front"})",
                    R"(expected event list [{target, component, op, arg}], got {"target":"front"})"},
        BadListCase{"UnknownType", R"([{"target": "front", "component": "Window", "op": "Open"}])",
                    "call 0: unknown component type 'Window'"},
        BadListCase{"UnknownOperation",
                    R"([{"target": "front", "component": "Door", "op": "Open"},
                        {"target": "front", "component": "Door", "op": "Slam"}])",
                    "call 1: type Door has no operation 'Slam'"},
        BadListCase{"ArgumentOfNoOverload",
                    R"([{"target": "front", "component": "Door", "op": "Play", "arg": 2.5}])",
                    "call 0: operation Door.Play takes none, int, string, not 2.5"},
        BadListCase{"MissingArgument", R"([{"target": "front", "component": "Door", "op": "Lock"}])",
                    "call 0: operation Door.Lock takes bool, not no argument"},
        BadListCase{"MissingOp", R"([{"target": "front", "component": "Door"}])",
                    R"(call 0: missing "op" (a string))"},
        BadListCase{"UnknownKey", R"([{"target": "front", "component": "Door", "op": "Open", "args": 1}])",
                    R"(call 0: unknown key "args")"},
        BadListCase{"UnknownTarget", R"([{"target": "side", "component": "Door", "op": "Open"}])",
                    "call 0: no object with id 'side'"},
        BadListCase{"ObjectOperationOtherThanSetActive",
                    R"([{"target": "lamp", "component": "SceneObject", "op": "destroy"}])",
                    "call 0: SceneObject offers only setActive(bool)"},
        BadListCase{"ObjectArgumentUnknown",
                    R"([{"target": "front", "component": "Door", "op": "Point", "arg": "x"}])",
                    "call 0: no object with id 'x'"}),
    [](const ::testing::TestParamInfo<BadListCase>& p) { return std::string(p.param.name); });

// add() makes the same checks as loading but answers with false instead of throwing, and a refused
// call leaves the list as it was: seven attempts, three entries.
TEST_F(Events, CallsAddedByNameAreCheckedAgainstTheTypes) {
  EventList list;
  EXPECT_TRUE(list.add(front, "Door", "Open"));
  EXPECT_TRUE(list.add(back, "Door", "Lock", true));
  EXPECT_TRUE(list.add(lamp, "SceneObject", "setActive", false));
  EXPECT_FALSE(list.add(front, "Window", "Open"));
  EXPECT_FALSE(list.add(front, "Door", "Slam"));
  // An integer is not taken for a bool, although it is accepted where a float is wanted.
  EXPECT_FALSE(list.add(front, "Door", "Lock", 3)) << "no Lock(int)";
  // setActive needs its argument even when the call is added from code.
  EXPECT_FALSE(list.add(lamp, "SceneObject", "setActive"));
  EXPECT_EQ(list.size(), 3u);
  list.invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"Front.Door.Open", "Back.Door.Lock true"}));
  EXPECT_FALSE(lamp.activeSelf());
}

// --- named messages ----------------------------------------------------------------------------

TEST_F(Events, AMessageCallsEveryComponentThatHasTheOperationAndSkipsTheRest) {
  front.addComponent<Screen>();
  // Probe has no such operation: it is passed over and not counted, so the result is 2 with three
  // components present.
  front.addComponent<Probe>();
  EXPECT_EQ(sendMessage(&front, "VideoWatches"), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"Front.Door.VideoWatches", "Front.Screen.VideoWatches"}));
}

TEST_F(Events, AMessageMatchesTheArgumentKindToo) {
  EXPECT_EQ(sendMessage(&front, "Lock", true), 1);
  // The name matches but the argument doesn't, so no receiver is found and nothing is recorded.
  EXPECT_EQ(sendMessage(&front, "Lock"), 0);
  EXPECT_EQ(sendMessage(&front, "Play", 4), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"Front.Door.Lock true", "Front.Door.Play(int 4)"}));
}

TEST_F(Events, AMessageNobodyHandlesDoesNothing) {
  EXPECT_EQ(sendMessage(&plain, "VideoWatches"), 0);
  // A null target is accepted and counts as no receiver.
  EXPECT_EQ(sendMessage(nullptr, "VideoWatches"), 0);
}

TEST_F(Events, AMessageToADestroyedObjectDoesNothing) {
  // Taken while the object is alive. After the destruction and one frame the Ref can still be
  // passed on, whereas the plain reference front must no longer be used.
  Ref<SceneObject> target = &front;
  engine.destroy(front);
  frames(1);
  EXPECT_EQ(sendMessage(target, "VideoWatches"), 0);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace engine::test

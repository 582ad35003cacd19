// The animation controller: transitions on floats, bools and triggers (consumed when taken), exit
// times, clip events calling operations once per pass, resets on re-enable, and controller files
// whose errors name the bad entry.
#include "engine/anim/AnimationController.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

// Clip times below convert to frame counts through this step: 0.6 s is 36 frames and 1.2 s is 72.
constexpr double kFrame = 1.0 / 60.0;

// Receives clip events.
class Kicker : public Component {
 public:
  static constexpr const char* kTypeName = "Kicker";
  static void describe(TypeBuilder<Kicker>& t) {
    // These names are what clip events and event lists call, so they must match the function
    // strings in figure() and in the tests.
    t.op("KickAction", &Kicker::KickAction).op("Step", &Kicker::Step).op("Hide", &Kicker::Hide);
  }
  void KickAction() {
    ++kicks;
    kickedAt = engine().time().time();
  }
  // The event's argument arrives here, so the recorded sequence shows both which events fired and
  // in what order.
  void Step(int foot) { steps.push_back(foot); }
  // Deactivates the owner while the controller is still working through its events, which one test
  // relies on.
  void Hide() { object().setActive(false); }
  int kicks = 0;
  double kickedAt = -1.0;
  std::vector<int> steps;
};

// The state graph most tests share. Speed moves between Idle and Walk, Run is reachable from any
// state, Kick follows only Run and falls back to Idle when its clip ends, and Lose and Out can
// interrupt from any state.
AnimatorControllerDef figure() {
  using T = AnimatorParameterType;
  using M = AnimatorConditionMode;
  AnimatorControllerDef d;
  // Lives starts at 3 because the move to Out tests for 0; a default of 0 would meet that
  // condition from the first frame.
  d.parameters = {{"speed", T::Float, 0},
                  {"isRun", T::Trigger, 0},
                  {"isKick", T::Trigger, 0},
                  {"lose", T::Bool, 0},
                  {"lives", T::Int, 3}};
  // Walk's second event sits exactly at the clip's 1.0 s length, which covers an event on the loop
  // boundary. Kick's event at 0.6 s is halfway through its 1.2 s. Out has no length, which is
  // accepted only because it does not loop.
  d.states = {{"Idle", 1.0f, 1.0f, true, {}},
              {"Walk", 1.0f, 1.0f, true, {{0.5f, "Step", Arg(1)}, {1.0f, "Step", Arg(2)}}},
              {"Run", 0.8f, 1.0f, true, {}},
              {"Kick", 1.2f, 1.0f, false, {{0.6f, "KickAction", {}}}},
              {"Lose", 2.0f, 1.0f, true, {}},
              {"Out", 0.0f, 1.0f, false, {}}};
  d.defaultState = "Idle";
  // Greater and Less are both strict, so a speed of exactly 0.1 satisfies neither and the state
  // holds. Kick to Idle has no condition and relies on its exit time alone; a transition with
  // neither would be refused.
  d.transitions = {{"Idle", "Walk", {{"speed", M::Greater, 0.1f}}, std::nullopt},
                   {"Walk", "Idle", {{"speed", M::Less, 0.1f}}, std::nullopt},
                   {kAnyState, "Run", {{"isRun"}}, std::nullopt},
                   {"Run", "Kick", {{"isKick"}}, std::nullopt},
                   {"Kick", "Idle", {}, 1.0f},
                   {kAnyState, "Lose", {{"lose"}}, std::nullopt},
                   {kAnyState, "Out", {{"lives", M::Equals, 0.0f}}, std::nullopt}};
  return d;
}

// GoogleTest builds a new fixture for each test, so engine, log and parameters never carry over
// from one test to another.
class Animator : public ::testing::Test {
 protected:
  Animator() {
    engine.log().setConsole(false);
    // Capture starts before any object exists, so messages logged during setup are kept too.
    engine.log().startCapture();
    SceneObject& o = engine.createObject("Enemy");
    kicker = &o.addComponent<Kicker>();
    anim = &o.addComponent<AnimationController>();
    anim->setController(AnimatorControllerAsset::create("Figure", figure()));
  }
  // Goes through the whole engine step, so time scale applies. Tests that need one large jump in
  // clip time call advance on the controller instead.
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.step(kFrame);
  }
  // Reads through the type's field description rather than the member, so the tests see the value
  // as it is written out.
  Json field(const char* name) const { return anim->type().field(name)->write(*anim); }

  Engine engine;
  Kicker* kicker = nullptr;
  AnimationController* anim = nullptr;
};

TEST_F(Animator, StartsInTheDefaultStateWithDefaultParametersAndShowsThemInDumps) {
  // No frame has run yet: the default state is entered by the setup itself, not by the first step.
  EXPECT_EQ(anim->state, "Idle");
  EXPECT_EQ(anim->getInt("lives"), 3);
  anim->setFloat("speed", 0.25f);
  anim->setBool("lose", false);
  EXPECT_EQ(field("state"), "Idle");
  // Triggers appear as plain false and the int default as 3, so the written form covers all four
  // parameter types.
  EXPECT_EQ(field("parameters"),
            Json::parse(R"({"speed": 0.25, "isRun": false, "isKick": false, "lose": false, "lives": 3})"));
}

TEST_F(Animator, FloatConditionsMoveBetweenStatesBothWays) {
  anim->setFloat("speed", 0.5f);
  frames(1);
  EXPECT_EQ(anim->state, "Walk");
  // The threshold in figure() is the same float literal, so the comparison is exactly equal and no
  // rounding can tip it.
  anim->setFloat("speed", 0.1f);  // neither above nor below 0.1: stays
  frames(3);
  EXPECT_EQ(anim->state, "Walk");
  anim->setFloat("speed", 0.0f);
  frames(1);
  EXPECT_EQ(anim->state, "Idle");
}

TEST_F(Animator, ATriggerIsConsumedByTheTransitionThatTakesIt) {
  anim->setTrigger("isRun");
  EXPECT_TRUE(anim->getTrigger("isRun"));
  frames(1);
  EXPECT_EQ(anim->state, "Run");
  EXPECT_FALSE(anim->getTrigger("isRun"));
  frames(5);
  EXPECT_EQ(anim->state, "Run") << "a consumed trigger does not fire again";
  // The frame that took the transition already counts toward the new state: 1 + 5 = 6 frames, or
  // 0.1 s, well short of Run's 0.8 s length.
  EXPECT_NEAR(anim->stateTime, 6 * kFrame, 1e-5);
}

TEST_F(Animator, ATriggerNoTransitionCanTakeWaitsUntilOneCan) {
  anim->setTrigger("isKick");  // only Run leads to Kick
  frames(10);
  EXPECT_EQ(anim->state, "Idle");
  EXPECT_TRUE(anim->getTrigger("isKick"));
  anim->setTrigger("isRun");
  frames(1);
  // isKick was still pending here, yet the state is Run and not Kick: one frame takes at most one
  // of the two moves, and the second needs another frame.
  EXPECT_EQ(anim->state, "Run");
  frames(1);
  EXPECT_EQ(anim->state, "Kick");
  EXPECT_FALSE(anim->getTrigger("isKick"));
  anim->setTrigger("isKick");
  anim->resetTrigger("isKick");
  EXPECT_FALSE(anim->getTrigger("isKick"));
}

TEST_F(Animator, BoolAndIntConditions) {
  anim->setBool("lose", true);
  frames(1);
  EXPECT_EQ(anim->state, "Lose");
  // Lose is cleared first so that the lives condition is the only one met, and the result does not
  // depend on the order of the transitions.
  anim->setBool("lose", false);
  anim->setInt("lives", 0);
  frames(1);
  EXPECT_EQ(anim->state, "Out");
}

TEST_F(Animator, ExitTimeWaitsForTheClipAndTheEventFiresOnceAtItsTime) {
  // Entering by play skips the conditions, so Kick is reached from Idle without passing through
  // Run.
  anim->play("Kick");
  // 0.6 s into the 1.2 s clip: frame 36 reaches it (clip time counts from the frame of entry).
  frames(35);
  EXPECT_EQ(kicker->kicks, 0);
  frames(1);
  EXPECT_EQ(kicker->kicks, 1);
  // 35 + 1 + 35 = 71 frames, about 1.183 s of the 1.2 s clip, so the exit time is not yet reached.
  frames(35);
  EXPECT_EQ(anim->state, "Kick") << "the clip has not ended";
  // Runs far past the end, to frame 143. Speed is still 0, so Idle has no reason to leave, and a
  // replayed clip would show up as a second kick.
  frames(72);
  EXPECT_EQ(anim->state, "Idle");
  EXPECT_EQ(kicker->kicks, 1) << "once per pass through the clip";
}

TEST_F(Animator, LoopingClipsFireTheirEventsEveryCycleInClipOrder) {
  anim->play("Walk");
  // Speed must be above 0.1, or Walk's own transition back to Idle would have its condition met.
  anim->setFloat("speed", 1.0f);
  anim->advance(0.4f);
  EXPECT_TRUE(kicker->steps.empty());
  // One call takes clip time from 0.4 to 1.6, so it must fire events across a loop boundary: step
  // 1 at 0.5, step 2 at 1.0, step 1 again at 1.5.
  anim->advance(1.2f);  // passes 0.5, 1.0 and 1.5
  EXPECT_EQ(kicker->steps, (std::vector<int>{1, 2, 1}));
  anim->advance(0.5f);  // 2.0 is the end of the second cycle
  EXPECT_EQ(kicker->steps, (std::vector<int>{1, 2, 1, 2}));
  // Normalized time keeps counting whole cycles instead of wrapping: 0.4 + 1.2 + 0.5 = 2.1 for a
  // clip of length 1.
  EXPECT_NEAR(anim->normalizedTime(), 2.1f, 1e-5f);
}

TEST_F(Animator, PlaybackSpeedAndTimeScaleDriveClipTime) {
  anim->play("Kick");
  anim->playbackSpeed = 2.0f;
  frames(18);  // 0.3 s of frames, 0.6 s of clip
  EXPECT_EQ(kicker->kicks, 1);
  engine.time().setTimeScale(0.0f);
  // Compared for exact equality afterwards, since a time scale of 0 must add nothing at all over
  // the 30 frames.
  const float at = anim->stateTime;
  frames(30);
  EXPECT_EQ(anim->stateTime, at);
}

TEST_F(Animator, AnEventWithoutReceiverWarnsOnceAndBindingsReachOtherObjects) {
  SceneObject& other = engine.createObject("Dummy");
  Kicker& far = other.addComponent<Kicker>();
  // With the only Kicker on Enemy gone, the event has no receiver there. The one on Dummy must not
  // be found by itself.
  engine.destroy(*kicker);
  frames(1);
  anim->play("Kick");
  anim->advance(1.0f);
  EXPECT_TRUE(
      engine.log().contains("AnimationController on 'Enemy': event 'KickAction' of state 'Kick' reached no "
                            "component and no event list"));
  EventList list;
  ASSERT_TRUE(list.add(other, "Kicker", "KickAction"));
  // The list is keyed by the event's function name, and that is how the controller matches it to
  // the clip event.
  anim->events.lists.emplace_back("KickAction", std::move(list));
  // The first pass left its warning in the capture, and the check for its absence below would
  // otherwise find that old line.
  engine.log().clearCapture();
  anim->play("Kick");
  anim->advance(1.0f);
  // Exactly one kick also proves that the first pass, before the binding existed, did not reach
  // this object.
  EXPECT_EQ(far.kicks, 1);
  EXPECT_FALSE(engine.log().contains("reached no component"));
}

TEST_F(Animator, AnEventThatHidesTheObjectEndsTheRestOfTheFramesEvents) {
  AnimatorControllerDef d;
  // Both events share the time 0.2 and Hide is listed first, so a single advance passes both and
  // only the deactivation can stop the second.
  d.states = {{"Hit", 1.0f, 1.0f, false, {{0.2f, "Hide", {}}, {0.2f, "KickAction", {}}}}};
  anim->setController(AnimatorControllerAsset::create("Hit", d));
  anim->advance(0.5f);
  EXPECT_FALSE(anim->object().activeSelf());
  EXPECT_EQ(kicker->kicks, 0);
}

TEST_F(Animator, UnknownParametersAndWrongTypesAreIgnoredWithOneWarning) {
  anim->setFloat("Speed", 1.0f);
  // The second identical call must add no further line to the log; the count of 1 below depends on
  // it. Names are case-sensitive, so 'Speed' is not 'speed'.
  anim->setFloat("Speed", 2.0f);
  anim->setBool("speed", true);
  const auto lines = engine.log().captured();
  const auto count = [&](const char* text) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const LogLine& l) { return l.text.find(text) != std::string::npos; });
  };
  EXPECT_EQ(count("controller 'Figure' has no parameter 'Speed'"), 1);
  EXPECT_EQ(count("parameter 'speed' is a float, not a bool"), 1);
  // Neither the misspelled float nor the bool of the wrong type touched the real parameter.
  EXPECT_EQ(anim->getFloat("speed"), 0.0f);
  EXPECT_FALSE(anim->hasParameter("Speed"));
}

TEST_F(Animator, ComingBackFromDisabledStartsOverUnlessTheStateIsKept) {
  anim->setBool("lose", true);
  frames(1);
  // No frame runs between the two calls, so the reset comes from the disabling and enabling
  // themselves, and parameters go back to their defaults along with the state.
  anim->object().setActive(false);
  anim->object().setActive(true);
  EXPECT_EQ(anim->state, "Idle");
  EXPECT_FALSE(anim->getBool("lose"));

  anim->keepStateOnDisable = true;
  // Has to be set again, because the reset above cleared it.
  anim->setBool("lose", true);
  frames(1);
  anim->object().setActive(false);
  anim->object().setActive(true);
  EXPECT_EQ(anim->state, "Lose");
  EXPECT_TRUE(anim->getBool("lose"));
}

TEST_F(Animator, ParametersSetBeforeTheObjectFirstWakesAreKept) {
  SceneObject& dummy = engine.createObject("DummyPlayer");
  dummy.setActive(false);
  auto& a = dummy.addComponent<AnimationController>();
  // Assigned straight to the field while the object is inactive, unlike the setController call in
  // the fixture. The value set next must survive the start-up that follows activation.
  a.controller = AnimatorControllerAsset::create("Figure", figure());
  a.setBool("lose", true);
  dummy.setActive(true);
  EXPECT_TRUE(a.getBool("lose"));
  engine.step(kFrame);
  EXPECT_EQ(a.state, "Lose");
}

// A load context for fields that hold no references: asking it for an object raises a FieldError,
// and an asset comes back as null. It keeps only a reference to the engine, which must outlive it.
class NoRefs : public LoadContext {
 public:
  explicit NoRefs(Engine& e) : engine_(e) {}
  SceneObject& resolveObject(const std::string& id) override { throw FieldError("no object '" + id + "'"); }
  std::shared_ptr<Asset> resolveAsset(const std::string&) override { return nullptr; }
  Engine& engine() override { return engine_; }

 private:
  Engine& engine_;
};

TEST_F(Animator, StartingValuesFromTheSceneAreCheckedAgainstTheController) {
  SceneObject& o = engine.createObject("Guard");
  o.setActive(false);
  auto& a = o.addComponent<AnimationController>();
  NoRefs ctx(engine);
  // No controller is set yet, so these values cannot be checked against parameter types here. The
  // number for the bool and the unknown 'mood' are accepted now and reported once the object
  // wakes.
  a.type().field("parameters")->read(a, Json::parse(R"({"speed": 2, "lose": 1, "mood": true})"), ctx);
  a.controller = AnimatorControllerAsset::create("Figure", figure());
  o.setActive(true);
  // The valid entry takes effect although its neighbours were rejected, and the bad bool keeps its
  // default.
  EXPECT_EQ(a.getFloat("speed"), 2.0f);
  EXPECT_FALSE(a.getBool("lose"));
  EXPECT_TRUE(
      engine.log().contains("AnimationController on 'Guard': parameter 'lose' is a bool, the scene gives 1"));
  EXPECT_TRUE(
      engine.log().contains("the scene sets parameter 'mood', which controller 'Figure' does not have"));
  // A string is refused by the read itself, with an exception instead of a warning.
  EXPECT_THROW(a.type().field("parameters")->read(a, Json::parse(R"({"speed": "fast"})"), ctx), FieldError);
}

TEST(AnimatorControllerFile, ReadsTheDocumentedFormat) {
  const auto asset = AnimatorControllerAsset::fromJson("Dummy", Json::parse(R"({
    "parameters": [{"name": "kick", "type": "trigger"}, {"name": "lose", "type": "bool", "default": true}],
    "defaultState": "Stand",
    "states": [{"name": "Stand", "length": 1, "loop": true},
               {"name": "Kick", "length": 0.8, "events": [{"time": 0.4, "function": "KickAction"}]}],
    "transitions": [{"from": "*", "to": "Kick", "conditions": [{"parameter": "kick"}]},
                    {"from": "Kick", "to": "Stand", "exitTime": 1}]
  })"));
  ASSERT_EQ(asset->states().size(), 2u);
  // The default state is an index into the states, and Stand is the first entry.
  EXPECT_EQ(asset->defaultState(), 0);
  // Defaults are held as floats whatever the type, so a bool of true reads as 1.
  EXPECT_EQ(asset->parameters()[1].defaultValue, 1.0f);
  EXPECT_EQ(asset->states()[1].def.events[0].function, "KickAction");
  EXPECT_TRUE(asset->transitions()[1].hasExitTime);
}

// One malformed controller and a fragment of the message it must cause.
struct BadFile {
  const char* json;
  const char* message;
};

class AnimatorControllerErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(AnimatorControllerErrors, NameTheControllerAndTheEntry) {
  try {
    AnimatorControllerAsset::fromJson("Bad", Json::parse(GetParam().json));
    // Runs only if the text was accepted, since fromJson is expected to throw.
    FAIL() << "accepted";
  } catch (const AnimatorControllerError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("animator controller 'Bad'"), std::string::npos) << e.what();
  }
}

// Each text is otherwise valid, so its message can come only from the one mistake. Indices count
// from zero, so the second 'A' is reported as states[1]. The float case names no comparison: a
// trigger or bool can be tested that way, a float cannot.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorControllerErrors,
    ::testing::Values(
        BadFile{R"({"states": []})", "it has no states"},
        BadFile{R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1]: a second state named 'A'"},
        BadFile{R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
                "transitions[0]: no state named 'B' to go to"},
        BadFile{R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
                "transitions[0]: it needs a condition or an exit time"},
        BadFile{R"({"parameters": [{"name": "s", "type": "float"}], "states": [{"name": "A"}, {"name": "B"}],
                    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "s"}]}]})",
                "transitions[0].conditions[0]: this test does not fit the float parameter 's'"},
        BadFile{R"({"states": [{"name": "A"}, {"name": "B"}],
                    "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "go"}]}]})",
                "transitions[0].conditions[0]: no parameter named 'go'"},
        BadFile{R"({"states": [{"name": "A", "length": 1, "events": [{"time": 2, "function": "F"}]}]})",
                "states[0].events[0]: time 2"},
        BadFile{R"({"states": [{"name": "A", "loop": true, "length": 0}]})",
                "a looping state needs a length"},
        BadFile{R"({"parameters": [{"name": "x", "type": "vector"}], "states": [{"name": "A"}]})",
                "parameters[0]: type \"vector\" is not one of"},
        BadFile{R"({"states": [{"name": "A", "colour": 1}]})", "states[0]: unknown key \"colour\""},
        BadFile{R"({"states": [{"name": "A"}], "defaultState": "Z"})", "defaultState: no state named 'Z'"}));

TEST_F(Animator, SettingAndConsumingATriggerAreDebugLines) {
  // Keeps debug lines whose text starts with 'Animator'; rfind with position 0 tests only the
  // beginning. Lines starting with 'AnimationController' do not match.
  const auto animatorLines = [this] {
    std::vector<std::string> lines;
    for (const auto& l : engine.log().captured())
      if (l.level == LogLevel::Debug && l.text.rfind("Animator", 0) == 0) lines.push_back(l.text);
    return lines;
  };
  anim->setTrigger("isKick");
  // isKick stays pending in Idle and these frames log nothing. Then isRun is taken in the first of
  // the next two frames and isKick in the second, which gives the expected order.
  frames(3);
  anim->setTrigger("isRun");
  frames(2);
  EXPECT_EQ(animatorLines(), (std::vector<std::string>{
                                 "Animator on 'Enemy': trigger 'isKick' set",
                                 "Animator on 'Enemy': trigger 'isRun' set",
                                 "Animator on 'Enemy': trigger 'isRun' consumed by the move to 'Run'",
                                 "Animator on 'Enemy': trigger 'isKick' consumed by the move to 'Kick'",
                             }));
  engine.log().clearCapture();
  // The level is raised after clearing, so the final check sees only what the new trigger logs.
  // Its move to Run would otherwise produce both a 'set' and a 'consumed' line.
  engine.log().setMinLevel(LogLevel::Info);
  anim->setTrigger("isRun");
  frames(2);
  EXPECT_TRUE(animatorLines().empty());
}

}  // namespace
}  // namespace engine

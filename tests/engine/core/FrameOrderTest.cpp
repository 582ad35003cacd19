// The order of one frame, the engine systems' hooks, and how many physics steps frames get.
#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

// Journals the frame hooks an engine system receives, as "<name>.<hook>".
class RecordingSystem : public EngineSystem {
 public:
  // The default id matters: the frame table gives Watcher a row in the input, simulate, agents,
  // draw and end-of-frame phases, so a system built without an explicit id receives all of those
  // hooks. Tests about other rows pass their own id.
  RecordingSystem(Journal& journal, std::string name, SystemId id = SystemId::Watcher)
      : journal_(journal), name_(std::move(name)), id_(id) {}
  SystemId systemId() const override { return id_; }
  // Answers from a plain public flag, so a test can start and stop holding between two frames
  // without replacing the system.
  bool holdsFrame() const override { return holding; }
  void heldFrame(Engine& /*e*/, double realDelta) override {
    journal_.add(name_ + ".held");
    heldDeltas.push_back(realDelta);
  }
  void processInput(Engine& /*e*/) override { journal_.add(name_ + ".input"); }
  void simulate(Engine& e, float fixedDelta) override {
    journal_.add(name_ + ".simulate");
    simulateDeltas.push_back(fixedDelta);
    // Sticky: one call outside a fixed step leaves the flag false for good. It starts true, so it
    // proves something only together with a check that simulate ran at all, such as the one on
    // simulateDeltas.
    simulateSawFixedStep = simulateSawFixedStep && e.time().inFixedStep();
  }
  void moveAgents(Engine& /*e*/, float deltaTime) override {
    journal_.add(name_ + ".agents");
    agentDeltas.push_back(deltaTime);
  }
  void draw(Engine& /*e*/) override { journal_.add(name_ + ".draw"); }
  void endFrame(Engine& /*e*/) override { journal_.add(name_ + ".endFrame"); }
  // Reads the name during the hook, so the object must still be intact when systems hear of its
  // destruction.
  void objectDestroyed(SceneObject& o) override { journal_.add(name_ + ".destroyed " + o.name()); }

  std::vector<float> simulateDeltas;
  std::vector<float> agentDeltas;
  std::vector<double> heldDeltas;
  bool simulateSawFixedStep = true;
  bool holding = false;

 private:
  // Borrowed, not owned: the journal has to outlive the system, which writes to it from its hooks.
  Journal& journal_;
  std::string name_;
  SystemId id_;
};

// A probe that also runs a routine every frame and offers an operation for delayed invocation.
class Ticker : public Probe {
 public:
  static constexpr const char* kTypeName = "Ticker";
  // Registers Ping under its name, which is how invoke("Ping", delay) finds it. Without this entry
  // the string would have nothing to resolve to.
  static void describe(TypeBuilder<Ticker>& t) { t.op("Ping", &Ticker::Ping); }

  // A coroutine that never returns. It adds one line, suspends until the next frame and resumes at
  // the top of the loop, so one frame yields one ".routine" line. The journal is a static pointer
  // on Probe, hence the null test.
  Routine everyFrame() {
    for (;;) {
      if (journal) journal->add(object().name() + ".routine");
      co_await NextFrame{};
    }
  }
  void Ping() {
    if (journal) journal->add(object().name() + ".invoked");
  }
};

class FrameOrder : public CoreTest {
 protected:
  // Lets the probes journal their physics callbacks too; the whole-frame test expects those lines.
  // Tests here that are not about physics filter the journal by ending instead.
  FrameOrder() { journal.withPhysicsUpdates = true; }
};

TEST_F(FrameOrder, OneFrameRunsInputStartPhysicsUpdateRoutinesAgentsLateDrawingThenDestruction) {
  auto& sys = engine.emplaceService<RecordingSystem>(journal, "sys");
  engine.setDrawing(true);
  SceneObject& a = engine.createObject("A");
  Ticker& ticker = a.addComponent<Ticker>();
  SceneObject& doomed = engine.createObject("D");
  doomed.addComponent<Probe>();
  ticker.startRoutine(ticker.everyFrame());
  // Due after 0.01 s, which is less than the 0.02 s frame below, so the call falls inside that one
  // frame.
  ticker.invoke("Ping", 0.01);
  // Destroys D from A's update, before D has had its own. D must still get update and afterUpdate
  // in this frame, and be torn down after drawing.
  ticker.whenUpdate = [&] { engine.destroy(doomed); };
  // The three phase checks run inside the callbacks because the phase is back to Idle once step()
  // returns.
  ticker.whenStart = [&] { EXPECT_EQ(engine.phase(), Engine::Phase::Start); };
  ticker.whenPhysicsUpdate = [&] { EXPECT_EQ(engine.phase(), Engine::Phase::Physics); };
  ticker.whenAfterUpdate = [&] { EXPECT_EQ(engine.phase(), Engine::Phase::Late); };
  // Drops the awake and onEnable lines that adding the components produced at once, leaving just
  // the frame itself.
  journal.clear();

  // A frame of exactly one physics step.
  engine.step(0.02);
  // A precedes D in the component phases because it was ready first. The routine resumes before
  // the delayed call, both after all updates. At the end, D is disabled, then destroyed, then
  // reported to the system, and endFrame comes last.
  const Lines expected{
      "sys.input",     "A.start",  "D.start",     "A.physicsUpdate", "D.physicsUpdate", "sys.simulate",
      "A.update",      "D.update", "A.routine",   "A.invoked",       "sys.agents",      "A.afterUpdate",
      "D.afterUpdate", "sys.draw", "D.onDisable", "D.onDestroy",     "sys.destroyed D", "sys.endFrame"};
  EXPECT_EQ(journal.lines(), expected);
  EXPECT_EQ(engine.phase(), Engine::Phase::Idle);
  EXPECT_EQ(sys.simulateDeltas, (std::vector<float>{0.02f}));
  EXPECT_TRUE(sys.simulateSawFixedStep);
  EXPECT_EQ(sys.agentDeltas, (std::vector<float>{0.02f}));
}

// Drawing is off in a new fixture, so two frames draw nothing. Once switched on, one frame gives
// one draw, whether or not it contained a physics step.
TEST_F(FrameOrder, DrawingIsSkippedUnlessTheEngineDraws) {
  engine.emplaceService<RecordingSystem>(journal, "sys");
  frames(2);
  EXPECT_EQ(journal.count("sys.draw"), 0);
  engine.setDrawing(true);
  frames(1);
  EXPECT_EQ(journal.count("sys.draw"), 1);
}

TEST_F(FrameOrder, SystemsOfOneRowReceiveEachHookInTheOrderTheyWereInstalled) {
  engine.emplaceService<RecordingSystem>(journal, "first");
  engine.emplaceService<RecordingSystem>(journal, "second");
  // A full 0.02 s gives exactly one physics step. A first frame of 1/60 s would have none, and
  // both simulate lines would be missing.
  engine.step(0.02);
  EXPECT_EQ(journal.lines(), (Lines{"first.input", "second.input", "first.simulate", "second.simulate",
                                    "first.agents", "second.agents", "first.endFrame", "second.endFrame"}));
  // Two systems of the same type may be installed side by side. The lookup must still find one;
  // which one is left open here.
  EXPECT_NE(engine.findService<RecordingSystem>(), nullptr);
}

// Installed backwards; each runs only in the phases of its own rows, in the table's order.
TEST_F(FrameOrder, TheFrameTableAndNotTheOrderOfInstallationOrdersTheSystems) {
  // Without drawing, the watcher.draw line expected below would not appear.
  engine.setDrawing(true);
  engine.emplaceService<RecordingSystem>(journal, "scenes", SystemId::Scenes);
  engine.emplaceService<RecordingSystem>(journal, "watcher", SystemId::Watcher);
  engine.emplaceService<RecordingSystem>(journal, "ads", SystemId::Ads);
  engine.emplaceService<RecordingSystem>(journal, "nav", SystemId::Navigation);
  engine.emplaceService<RecordingSystem>(journal, "physics", SystemId::Physics);
  engine.emplaceService<RecordingSystem>(journal, "input", SystemId::Input);
  engine.step(0.02);
  // RecordingSystem implements every hook, so a missing line means the table has no row for that
  // system in that phase: physics gets simulate alone, scenes endFrame alone. The order is also
  // set per phase: nav comes before the watcher for agents but last in endFrame.
  EXPECT_EQ(journal.lines(), (Lines{"input.input", "ads.input", "watcher.input", "physics.simulate",
                                    "watcher.simulate", "nav.agents", "watcher.agents", "watcher.draw",
                                    "ads.endFrame", "watcher.endFrame", "scenes.endFrame", "nav.endFrame"}));
}

TEST_F(FrameOrder, AHeldFrameRunsOnlyTheHeldRowsAndTheGameStandsStill) {
  engine.setDrawing(true);
  auto& ads = engine.emplaceService<RecordingSystem>(journal, "ads", SystemId::Ads);
  auto& input = engine.emplaceService<RecordingSystem>(journal, "input", SystemId::Input);
  engine.emplaceService<RecordingSystem>(journal, "physics", SystemId::Physics);
  engine.emplaceService<RecordingSystem>(journal, "scenes", SystemId::Scenes);
  SceneObject& a = engine.createObject("A");
  Ticker& ticker = a.addComponent<Ticker>();
  ticker.startRoutine(ticker.everyFrame());
  // Two ordinary frames first, so the component has started and the clock and frame count are no
  // longer at zero when the hold begins.
  frames(2);
  const std::uint64_t frameCount = engine.time().frameCount();
  const double time = engine.time().time();
  journal.clear();

  ads.holding = true;
  // Created and destroyed while the hold is on, so its removal can happen only in a held frame.
  // The Ref turns false when the object is gone.
  SceneObject& doomed = engine.createObject("Doomed");
  const Ref<SceneObject> doomedRef(&doomed);
  engine.destroy(doomed);
  journal.clear();
  // 0.25 s is long enough for about twelve physics steps per frame, so a count of zero for
  // simulate shows that the held time never reaches physics.
  frames(3, 0.25);
  EXPECT_FALSE(doomedRef) << "deferred destruction still runs at the end of a held frame";
  // Once per held frame, in table order (the ads' two rows give one held hook), nothing else.
  EXPECT_EQ(journal.ending(".held"),
            (Lines{"input.held", "ads.held", "input.held", "ads.held", "input.held", "ads.held"}));
  // Adding up the counts works as one check because none can be negative: the sum is zero only if
  // all four are.
  EXPECT_EQ(journal.count("A.update") + journal.count("A.routine") + journal.count("physics.simulate") +
                journal.count("scenes.endFrame"),
            0);
  EXPECT_TRUE(engine.frameHeld());
  // Held systems are given the real frame time, while the game's own clock and frame count,
  // compared below, do not move.
  EXPECT_EQ(ads.heldDeltas, (std::vector<double>{0.25, 0.25, 0.25}));
  EXPECT_EQ(input.heldDeltas.size(), 3u);
  // Exact equality, even for the double: a held frame must not touch the clock at all, not merely
  // advance it by little.
  EXPECT_EQ(engine.time().frameCount(), frameCount);
  EXPECT_EQ(engine.time().time(), time);

  // Releasing the hold takes effect in the next frame, which runs the normal rows and no held
  // hook. The routine survived the hold and resumes once.
  ads.holding = false;
  journal.clear();
  frames(1);
  EXPECT_FALSE(engine.frameHeld());
  EXPECT_EQ(journal.count("A.update"), 1);
  EXPECT_EQ(journal.count("A.routine"), 1);
  EXPECT_EQ(journal.count("ads.held"), 0);
}

TEST_F(FrameOrder, ComponentsAreCalledInTheOrderTheyBecameReady) {
  // B is created first but inactive, so neither creation order nor name order could produce the
  // expected A, C, B.
  SceneObject& b = inactiveObject("B");
  b.addComponent<Probe>();
  engine.createObject("A").addComponent<Probe>();
  engine.createObject("C").addComponent<Probe>();
  b.setActive(true);  // ready last: started last, so dispatched last
  frames(1);
  EXPECT_EQ(journal.ending(".update"), (Lines{"A.update", "C.update", "B.update"}));
}

TEST_F(FrameOrder, AComponentDisabledDuringUpdateIsSkippedForTheRestOfThatFrameAndTheOrderOfOthersHolds) {
  SceneObject& a = engine.createObject("A");
  Probe& pa = a.addComponent<Probe>();
  engine.createObject("B").addComponent<Probe>();
  SceneObject& c = engine.createObject("C");
  Probe& pc = c.addComponent<Probe>();
  engine.createObject("D").addComponent<Probe>();
  frames(1);
  // A runs before C, so C is disabled before its turn comes and loses the update of this very
  // frame, not just the later callbacks.
  pa.whenUpdate = [&] { pc.setEnabled(false); };
  journal.clear();
  frames(1);
  EXPECT_EQ(journal.ending(".update"), (Lines{"A.update", "B.update", "D.update"}));
  EXPECT_EQ(journal.ending(".afterUpdate"), (Lines{"A.afterUpdate", "B.afterUpdate", "D.afterUpdate"}));
  // The hook has to go first, or A's next update would disable C again.
  pa.whenUpdate = nullptr;
  pc.setEnabled(true);
  journal.clear();
  frames(1);
  // Coming back counts as becoming ready anew: C rejoins at the end, behind D, instead of taking
  // back its old place.
  EXPECT_EQ(journal.ending(".update"), (Lines{"A.update", "B.update", "D.update", "C.update"}));
}

// Scale 0.5 turns a 0.08 s frame into 0.04 s of game time, which is two steps of 0.02 s. Three
// frames therefore give six fixed deltas of 0.02 and three update deltas of 0.04. The scale
// changes the number of steps, not their length.
TEST_F(FrameOrder, TheFixedStepIsTheFrameTimeInsidePhysicsStepsAndTheScaledFrameTimeOutside) {
  engine.time().setTimeScale(0.5f);
  Probe& p = engine.createObject("A").addComponent<Probe>();
  std::vector<float> fixedDeltas, updateDeltas;
  p.whenPhysicsUpdate = [&] { fixedDeltas.push_back(engine.time().deltaTime()); };
  p.whenUpdate = [&] { updateDeltas.push_back(engine.time().deltaTime()); };
  frames(3, 0.08);
  EXPECT_EQ(fixedDeltas, (std::vector<float>(6, 0.02f)));
  EXPECT_EQ(updateDeltas, (std::vector<float>(3, 0.04f)));
}

// --- how many physics steps frames get ----------------------------------------------------------

struct StepCase {
  // Also becomes the test's name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  double frameTime;
  // Applied before the steps are counted: expectedSteps is for frames * frameTime * timeScale
  // seconds, after long frames are clamped.
  float timeScale;
  int frames;
  int expectedSteps;
};

// Found by GoogleTest through argument lookup. Without it, a failing case would be printed as the
// raw bytes of the struct.
void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.name;
}

class PhysicsSteps : public CoreTestWithParam<StepCase> {};

TEST_P(PhysicsSteps, OneStepRunsForEvery0p02SecondsOfScaledTime) {
  const StepCase& c = GetParam();
  engine.time().setTimeScale(c.timeScale);
  auto& sys = engine.emplaceService<RecordingSystem>(journal, "sys");
  // Starts run ahead of physics within a frame, so the probe misses no step even if the first
  // frame has one.
  Probe& p = engine.createObject("A").addComponent<Probe>();
  int physicsUpdates = 0;
  p.whenPhysicsUpdate = [&] { ++physicsUpdates; };
  frames(c.frames, c.frameTime);
  EXPECT_EQ(physicsUpdates, c.expectedSteps);
  // Counted on two paths, component callback and system hook, which must agree: both run once per
  // step.
  EXPECT_EQ(static_cast<int>(sys.simulateDeltas.size()), c.expectedSteps);
}

// Steps are total scaled time divided by 0.02, rounded down, with the remainder carried over. Six
// frames at 1/60 s make 0.1 s, so 5 steps. At scale 0.01 a frame adds 1/6000 s, so the first step
// falls on frame 120. A one-second frame counts as 1/3 s: 16 steps use 0.32 s and 0.0133 s stays.
// Three of them make a full second and 50 steps, where dropping the remainder would give 48.
INSTANTIATE_TEST_SUITE_P(
    Rates, PhysicsSteps,
    ::testing::Values(StepCase{"SixtyFpsGetsFiveStepsPerSixFrames", 1.0 / 60, 1.0f, 6, 5},
                      StepCase{"SixtyFpsForTenSecondsGets500Steps", 1.0 / 60, 1.0f, 600, 500},
                      StepCase{"ThirtyFpsGetsFiveStepsPerThreeFrames", 1.0 / 30, 1.0f, 3, 5},
                      StepCase{"FiftyFpsGetsOneStepPerFrame", 0.02, 1.0f, 50, 50},
                      StepCase{"TimeScaleZeroGetsNone", 1.0 / 60, 0.0f, 600, 0},
                      StepCase{"TimeScaleOneHundredthWaits119FramesForTheFirst", 1.0 / 60, 0.01f, 119, 0},
                      StepCase{"TimeScaleOneHundredthGetsOneStepPer120Frames", 1.0 / 60, 0.01f, 1200, 10},
                      StepCase{"TimeScaleTwoDoublesTheSteps", 1.0 / 60, 2.0f, 6, 10},
                      StepCase{"AOneSecondFrameIsClampedToAThirdAndGets16Steps", 1.0, 1.0f, 1, 16},
                      StepCase{"ThreeClampedFramesGet50Steps", 1.0, 1.0f, 3, 50}),
    [](const ::testing::TestParamInfo<StepCase>& p) { return std::string(p.param.name); });

TEST_F(FrameOrder, AtSixtyFpsTheFirstFrameHasNoStepAndTheNextFiveHaveOneEach) {
  auto& sys = engine.emplaceService<RecordingSystem>(journal, "sys");
  std::vector<std::size_t> perFrame;
  for (int i = 0; i < 12; ++i) {
    // The size before and after a frame gives that frame's steps, which a total over all frames
    // would hide.
    const std::size_t before = sys.simulateDeltas.size();
    engine.step(kFrame);
    perFrame.push_back(sys.simulateDeltas.size() - before);
  }
  // The first frame brings 0.0167 s, too little for a step. The second reaches 0.0333 s, takes one
  // and keeps 0.0133 s. The remainder shrinks by 0.0033 s a frame until the sixth uses it up
  // exactly, and the pattern repeats. Rounding must not lose that sixth step.
  EXPECT_EQ(perFrame, (std::vector<std::size_t>{0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
}

}  // namespace
}  // namespace engine::test

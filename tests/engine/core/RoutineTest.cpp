// Routines and delayed invocations: when they resume, when they end, and what ends them.
#include <ostream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

// Lives in a routine's frame: `alive` is true from its construction until the frame is destroyed.
struct LocalProbe {
  // The destructor writes through the reference, so the flag must outlive the routine's frame.
  // Here it is a field of the Runner that owns the routine.
  explicit LocalProbe(bool& alive) : alive_(alive) { alive_ = true; }
  ~LocalProbe() { alive_ = false; }
  // A copy would clear the shared flag when it died, although the original was still in its frame.
  LocalProbe(const LocalProbe&) = delete;
  LocalProbe& operator=(const LocalProbe&) = delete;

 private:
  bool& alive_;
};

// Component whose routines leave traces in public fields, so a test can tell how far a routine got
// and whether its frame still exists without looking into the scheduler.
class Runner : public Component {
 public:
  static constexpr const char* kTypeName = "Runner";
  static void describe(TypeBuilder<Runner>& t) {
    // The by-name tests depend on the return types: Blink returns a Routine, Ping and Explode
    // return void. All three can be invoked, but only Blink can be started as a routine.
    t.op("Blink", &Runner::Blink).op("Ping", &Runner::Ping).op("Explode", &Runner::Explode);
  }

  // What counts as a step depends on the routine: waitOnce counts before and after its wait and
  // everyFrame counts each pass, while deactivateSelf and stopAllFirst count only after their last
  // wait, so 0 there means that wait never ended.
  int steps = 0;
  // One flag for all routines of this runner. With two of them running at once it no longer tells
  // which one is alive, so such a test has to ask the scheduler instead.
  bool localsAlive = false;
  bool done = false;
  std::uint64_t doneFrame = 0;
  std::vector<std::uint64_t> resumeFrames;
  std::vector<std::uint64_t> pingFrames;

  // Still 0 before the first engine step, so whatever a routine does inside startRoutine during
  // set-up is recorded as frame 0.
  std::uint64_t frame() const { return engine().time().frameCount(); }

  // One wait, then done.
  template <class Wait>
  Routine waitOnce(Wait wait) {
    LocalProbe locals(localsAlive);
    ++steps;
    // `wait` is a by-value parameter and therefore lives in the coroutine frame, where it stays
    // valid after the call to waitOnce has returned.
    co_await std::move(wait);
    ++steps;
    done = true;
    doneFrame = frame();
  }
  // Has no end of its own, so it stops only from outside. It records before it waits, which puts
  // the frame of the start first in `resumeFrames`.
  Routine everyFrame() {
    LocalProbe locals(localsAlive);
    for (;;) {
      ++steps;
      resumeFrames.push_back(frame());
      co_await NextFrame{};
    }
  }
  // Deactivates its own object after `framesFirst` frames (0: inside its first step).
  Routine deactivateSelf(int framesFirst) {
    LocalProbe locals(localsAlive);
    for (int i = 0; i < framesFirst; ++i) co_await NextFrame{};
    // This ends the routine while it is executing. The current step still runs on to the co_await
    // below, and the increment after that must not be reached.
    object().setActive(false);
    co_await NextFrame{};
    ++steps;
  }
  Routine stopAllFirst() {
    LocalProbe locals(localsAlive);
    stopAllRoutines();
    co_await NextFrame{};
    ++steps;
  }
  // The co_await in the loop makes this a coroutine even when the loop runs zero times. With 0 the
  // throw therefore belongs to the routine's first step, inside startRoutine.
  Routine throwAfter(int framesFirst) {
    LocalProbe locals(localsAlive);
    for (int i = 0; i < framesFirst; ++i) co_await NextFrame{};
    throw std::runtime_error("the lamp broke");
  }

  // Reflected operations.
  Routine Blink() { return waitOnce(WaitSeconds{0.5}); }
  void Ping() { pingFrames.push_back(frame()); }
  void Explode() { throw std::runtime_error("invoked operation failed"); }
};

class Routines : public CoreTest {
 protected:
  SceneObject& object = engine.createObject("Lamp");
  // Declared after `object` because members are initialised in declaration order. It dangles once
  // the object is destroyed, so a test that destroys it needs a Ref to watch the runner.
  Runner& runner = object.addComponent<Runner>();

  // Steps frames until the runner is done, at most `limit`; returns the frame it finished in.
  std::uint64_t runUntilDone(int limit) {
    for (int i = 0; i < limit && !runner.done; ++i) engine.step(kFrame);
    // A result of 0 normally means the limit ran out. A routine that finished before the first
    // engine step would give 0 as well, because its `doneFrame` is 0.
    return runner.done ? runner.doneFrame : 0;
  }
};

TEST_F(Routines, TheFirstStepRunsInsideStartRoutine) {
  const RoutineId id = runner.startRoutine(runner.waitOnce(NextFrame{}));
  // waitOnce has counted its first half and is now suspended in the wait, so its local is still
  // alive.
  EXPECT_EQ(runner.steps, 1);
  EXPECT_TRUE(runner.localsAlive);
  EXPECT_TRUE(id);
  EXPECT_TRUE(engine.scheduler().isRunning(id));
  engine.step(kFrame);
  EXPECT_TRUE(runner.done);
  EXPECT_FALSE(runner.localsAlive) << "a finished routine's frame is released";
  EXPECT_FALSE(engine.scheduler().isRunning(id));
}

TEST_F(Routines, ARoutineThatNeverWaitsFinishesInsideTheCallAndGetsNoId) {
  // The counter comes in as a parameter because a lambda's captures stay in the closure object,
  // while parameters are stored in the coroutine frame.
  auto immediate = [](int& n) -> Routine {
    ++n;
    co_return;
  };
  int n = 0;
  // An empty id does not mean that nothing ran: `n` is 1 here. It is also what a throwing first
  // step and an inactive object give.
  EXPECT_FALSE(runner.startRoutine(immediate(n)));
  EXPECT_EQ(n, 1);
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

// --- waits -------------------------------------------------------------------------------------

enum class Clock { Scaled, Real };

struct WaitCase {
  const char* name;
  Clock clock;
  double seconds;
  float timeScale;
  std::uint64_t expectedFrame;  // frame (at 60 fps) whose routine step ends the wait; 0: never
};

void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class Waits : public Routines, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(Waits, EndInTheFirstFrameWhoseClockHasPassedTheWait) {
  const WaitCase& c = GetParam();
  engine.time().setTimeScale(c.timeScale);
  if (c.clock == Clock::Scaled) {
    runner.startRoutine(runner.waitOnce(WaitSeconds{c.seconds}));
  } else {
    runner.startRoutine(runner.waitOnce(WaitRealSeconds{c.seconds}));
  }
  // Two spare frames let a slightly late wait report its real frame: for 120 the limit is 122, so
  // a finish in 121 shows as 121 and not as 0. The cases that never end get 600 frames, ten
  // seconds against a wait of half a second.
  const int limit = c.expectedFrame ? static_cast<int>(c.expectedFrame) + 2 : 600;
  EXPECT_EQ(runUntilDone(limit), c.expectedFrame);
  EXPECT_EQ(runner.localsAlive, c.expectedFrame == 0);
}

// A frame adds 1/60 s times the time scale. For 0.02 s, frame 1 reaches 0.0167 and frame 2 reaches
// 0.0333, hence 2. At scale 0.01 a frame adds 1/6000 s, so 2 s need 12000 frames. Waits that are
// whole multiples of a frame must end on that very frame, so accumulated rounding may not push
// them one later.
INSTANTIATE_TEST_SUITE_P(
    SixtyFps, Waits,
    ::testing::Values(WaitCase{"AHundredthOfASecondEndsOnTheNextFrame", Clock::Scaled, 0.01, 1.0f, 1},
                      WaitCase{"ZeroSecondsStillWaitsForTheNextFrame", Clock::Scaled, 0.0, 1.0f, 1},
                      WaitCase{"ExactlyOneFrameTimeEndsOnTheNextFrame", Clock::Scaled, 1.0 / 60, 1.0f, 1},
                      WaitCase{"JustOverOneFrameTimeTakesTwo", Clock::Scaled, 0.02, 1.0f, 2},
                      WaitCase{"TwoSecondsTake120Frames", Clock::Scaled, 2.0, 1.0f, 120},
                      WaitCase{"TwoSecondsAtHalfSpeedTake240Frames", Clock::Scaled, 2.0, 0.5f, 240},
                      WaitCase{"TwoSecondsAtOneHundredthSpeedTake200RealSeconds", Clock::Scaled, 2.0, 0.01f,
                               12000},
                      WaitCase{"ScaledSecondsNeverPassAtTimeScaleZero", Clock::Scaled, 0.5, 0.0f, 0},
                      WaitCase{"RealSecondsIgnoreASlowTimeScale", Clock::Real, 2.0, 0.01f, 120},
                      WaitCase{"RealSecondsPassAtTimeScaleZero", Clock::Real, 2.0, 0.0f, 120}),
    [](const ::testing::TestParamInfo<WaitCase>& p) { return std::string(p.param.name); });

TEST_F(Routines, ARealWaitEndsOnTimeAfterAStallLongerThanTheFrameClamp) {
  runner.startRoutine(runner.waitOnce(WaitRealSeconds{5.0}));
  runner.startRoutine(runner.waitOnce(WaitSeconds{5.0}));
  // Ten real seconds cover the real wait of 5, while the clamped third of a second leaves the
  // scaled wait pending. Both routines share one runner, so the routine count is what tells them
  // apart.
  engine.step(10.0);  // the app was in the background; scaled time moves a third of a second
  EXPECT_EQ(engine.scheduler().routineCount(), 1u) << "the real wait is over, the scaled one is not";
}

TEST_F(Routines, AScaledWaitStretchesWhenTheTimeScaleDropsDuringIt) {
  runner.startRoutine(runner.waitOnce(WaitSeconds{2.0}));
  frames(60);
  // The first 60 frames used up one scaled second. The remaining one takes 120 frames at half
  // speed, and 60 + 120 gives 180, which holds only if the wait is not turned into a frame count
  // when it starts.
  engine.time().setTimeScale(0.5f);
  // One scaled second is left; at half speed it takes two real seconds.
  EXPECT_EQ(runUntilDone(200), 180u);
}

TEST_F(Routines, AShortWaitStartedMidFrameEndsInTheNextFrame) {
  Probe& p = engine.createObject("Driver").addComponent<Probe>();
  p.whenUpdate = [&] {
    // Starts the wait during the update of frame 3, ahead of that frame's routine step. The step
    // must not end it already; frame 4 adds 0.0167 s, which is more than 0.01.
    if (runner.frame() == 3) runner.startRoutine(runner.waitOnce(WaitSeconds{0.01}));
  };
  EXPECT_EQ(runUntilDone(10), 4u);
}

TEST_F(Routines, NextFrameResumesOncePerFrame) {
  runner.startRoutine(runner.everyFrame());
  frames(3);
  EXPECT_EQ(runner.resumeFrames, (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

TEST_F(Routines, ARoutineStartedDuringTheRoutineStepWaitsForTheNextFrame) {
  Runner& other = engine.createObject("Other").addComponent<Runner>();
  auto starter = [](Runner& target) -> Routine {
    co_await NextFrame{};
    // The first step of the new routine runs inline, in frame 1. A second 1 in the list would mean
    // that the routine step already under way had picked up the newcomer and resumed it again.
    target.startRoutine(target.everyFrame());
  };
  runner.startRoutine(starter(other));
  frames(3);
  EXPECT_EQ(other.resumeFrames, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST_F(Routines, WaitUntilEndsInTheFrameWhoseUpdateMadeTheConditionTrue) {
  bool open = false;
  runner.startRoutine(runner.waitOnce(WaitUntil{[&] { return open; }}));
  Probe& p = engine.createObject("Driver").addComponent<Probe>();
  p.whenUpdate = [&] {
    // The routine step comes after the updates, so the condition is seen in frame 5 itself and not
    // one frame later.
    if (runner.frame() == 5) open = true;
  };
  EXPECT_EQ(runUntilDone(10), 5u);
}

TEST_F(Routines, WaitUntilIsNotCheckedInTheFrameItBegan) {
  // True from the start, yet the routine still suspends; the first check falls in the routine step
  // of frame 1.
  runner.startRoutine(runner.waitOnce(WaitUntil{[] { return true; }}));
  EXPECT_FALSE(runner.done);
  EXPECT_EQ(runUntilDone(3), 1u);
}

TEST_F(Routines, SeveralRoutinesOfOneComponentResumeInStartOrder) {
  std::vector<int> order;
  auto tagged = [](std::vector<int>& out, int tag) -> Routine {
    for (;;) {
      co_await NextFrame{};
      out.push_back(tag);
    }
  };
  // Each routine waits before it records, so starting them adds nothing. The two frames then give
  // one full round of tags each.
  for (int tag : {1, 2, 3}) runner.startRoutine(tagged(order, tag));
  frames(2);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

// --- what ends a routine -----------------------------------------------------------------------

TEST_F(Routines, DeactivatingTheObjectEndsTheRoutineAndDestroysItsLocalsAtOnce) {
  const RoutineId id = runner.startRoutine(runner.everyFrame());
  frames(2);
  // No engine step lies between this call and the checks below: the frame must be destroyed before
  // setActive returns.
  object.setActive(false);
  EXPECT_FALSE(runner.localsAlive);
  EXPECT_FALSE(engine.scheduler().isRunning(id));
  object.setActive(true);
  frames(3);
  EXPECT_EQ(runner.resumeFrames, (std::vector<std::uint64_t>{0, 1, 2})) << "it does not come back";
}

TEST_F(Routines, DeactivatingAParentEndsTheRoutinesOfItsChildren) {
  SceneObject& child = engine.createObject("Bulb", &object);
  Runner& childRunner = child.addComponent<Runner>();
  childRunner.startRoutine(childRunner.everyFrame());
  frames(1);
  // Only the parent is switched off. The child's routine must end because the child is no longer
  // active in the hierarchy, though nobody called setActive on it.
  object.setActive(false);
  EXPECT_FALSE(childRunner.localsAlive);
}

TEST_F(Routines, DisablingTheComponentAloneKeepsItsRoutinesRunning) {
  runner.startRoutine(runner.everyFrame());
  // Disabling is not deactivating. The 3 steps are the one inside startRoutine plus one for each
  // of the two frames.
  runner.setEnabled(false);
  frames(2);
  EXPECT_EQ(runner.steps, 3);
}

TEST_F(Routines, DestroyingTheObjectEndsTheRoutineAtTheEndOfTheFrame) {
  runner.startRoutine(runner.everyFrame());
  Probe& p = engine.createObject("Killer").addComponent<Probe>();
  p.whenUpdate = [&] {
    // The loop below stops at frame 2, the frame of the destroy. A further frame would run this
    // callback against a runner that no longer exists.
    if (runner.frame() == 2) {
      engine.destroy(object);
      // destroy only marks the object here; until the frame ends, the routine and its locals are
      // still intact.
      EXPECT_TRUE(runner.localsAlive);
    }
  };
  Ref<Runner> runnerRef = &runner;
  frames(2);
  EXPECT_FALSE(runnerRef);
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

TEST_F(Routines, ARoutineThatDeactivatesItsOwnObjectEndsThere) {
  // The two waits end in frames 1 and 2, so the object is deactivated during the routine step of
  // frame 2.
  runner.startRoutine(runner.deactivateSelf(2));
  frames(2);
  EXPECT_FALSE(object.activeSelf());
  EXPECT_FALSE(runner.localsAlive);
  object.setActive(true);
  frames(3);
  EXPECT_EQ(runner.steps, 0) << "the code after its next wait never runs";
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
}

TEST_F(Routines, ARoutineThatDeactivatesItsOwnObjectInItsFirstStepEndsThere) {
  // The object goes inactive before startRoutine has returned, so the scheduler must notice this
  // when the first step suspends and keep nothing.
  runner.startRoutine(runner.deactivateSelf(0));
  EXPECT_FALSE(object.activeSelf());
  EXPECT_FALSE(runner.localsAlive);
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
  object.setActive(true);
  frames(3);
  EXPECT_EQ(runner.steps, 0);
}

TEST_F(Routines, StopAllRoutinesInsideAFirstStepEndsThatRoutineToo) {
  // The routine calls stopAllRoutines while it is itself still being started, and it has to be
  // included.
  runner.startRoutine(runner.stopAllFirst());
  EXPECT_FALSE(runner.localsAlive);
  frames(2);
  EXPECT_EQ(runner.steps, 0);
}

TEST_F(Routines, StoppingByIdEndsOnlyThatRoutine) {
  Runner& other = engine.createObject("Other").addComponent<Runner>();
  const RoutineId mine = runner.startRoutine(runner.everyFrame());
  other.startRoutine(other.everyFrame());
  frames(1);
  runner.stopRoutine(mine);
  EXPECT_FALSE(runner.localsAlive);
  frames(1);
  // Two steps for the stopped routine, from the start and frame 1. The other one also gets frame
  // 2, hence 3.
  EXPECT_EQ(runner.steps, 2);
  EXPECT_EQ(other.steps, 3);
}

TEST_F(Routines, ARoutineStartedOnAnInactiveObjectDoesNotRun) {
  object.setActive(false);
  // everyFrame() is evaluated before startRoutine can refuse it. That `steps` stays 0 therefore
  // also shows that merely calling a routine runs none of its body.
  const RoutineId id = runner.startRoutine(runner.everyFrame());
  EXPECT_FALSE(id);
  EXPECT_EQ(runner.steps, 0);
  EXPECT_FALSE(runner.localsAlive);
  EXPECT_TRUE(engine.log().contains("routine not started: object 'Lamp' is inactive"));
  object.setActive(true);
  frames(2);
  EXPECT_EQ(runner.steps, 0);
}

// A routine that switches scenes at once takes its own component with it.
Routine leaveFor(Engine& engine, Scene& next, int framesFirst, bool fail) {
  for (int i = 0; i < framesFirst; ++i) co_await NextFrame{};
  // Destroys the component that owns this routine while the routine is still executing. What
  // follows may use only the frame itself and objects that outlive the old scene, which is why
  // this is a free function and not a member of Runner.
  engine.activateScene(next);
  // The error has to reach the log although the owning component is already gone.
  if (fail) throw std::runtime_error("failed after leaving");
}

struct LeaveCase {
  const char* name;
  int framesFirst;
  bool fail;
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
  *os << c.name;
}

class LeavingRoutines : public Routines, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingRoutines, EndCleanlyWhenTheirStepUnloadsTheirOwnScene) {
  const LeaveCase& c = GetParam();
  Scene& next = engine.createScene("Next");
  // Taken before the start, since `runner` may dangle as soon as startRoutine returns: with
  // `framesFirst` 0 the scene is left inside that call.
  Ref<Runner> self = &runner;
  runner.startRoutine(leaveFor(engine, next, c.framesFirst, c.fail));
  // One frame more than the routine needs, so the engine also has to get through a frame after the
  // scene was left.
  frames(c.framesFirst + 1);
  EXPECT_FALSE(self);
  EXPECT_EQ(&engine.activeScene(), &next);
  EXPECT_EQ(engine.scheduler().routineCount(), 0u);
  EXPECT_EQ(engine.log().contains("failed after leaving"), c.fail);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeavingRoutines,
                         ::testing::Values(LeaveCase{"InTheFirstStep", 0, false},
                                           LeaveCase{"InALaterStep", 2, false},
                                           LeaveCase{"InTheFirstStepAndThenThrowing", 0, true},
                                           LeaveCase{"InALaterStepAndThenThrowing", 2, true}),
                         [](const ::testing::TestParamInfo<LeaveCase>& p) {
                           return std::string(p.param.name);
                         });

// --- by name -----------------------------------------------------------------------------------

TEST_F(Routines, ARoutineOperationStartsByNameWithItsFirstStepInline) {
  runner.startRoutine("Blink");
  EXPECT_EQ(runner.steps, 1);
  // Blink waits 0.5 s, which is 30 frames.
  EXPECT_EQ(runUntilDone(60), 30u);
}

TEST_F(Routines, StartingAnUnknownOrNonRoutineOperationByNameLogsAnError) {
  runner.startRoutine("Nope");
  // Ping exists but returns no Routine. It must be refused without being called, which the empty
  // `pingFrames` confirms.
  runner.startRoutine("Ping");
  EXPECT_TRUE(engine.log().contains("no routine 'Nope' on Runner"));
  EXPECT_TRUE(engine.log().contains("no routine 'Ping' on Runner"));
  EXPECT_TRUE(runner.pingFrames.empty());
}

struct InvokeCase {
  const char* name;
  double delay;
  float timeScale;
  std::vector<std::uint64_t> expectedFrames;  // within 300 frames at 60 fps
};

void PrintTo(const InvokeCase& c, std::ostream* os) {
  *os << c.name;
}

class DelayedInvocation : public Routines, public ::testing::WithParamInterface<InvokeCase> {};

TEST_P(DelayedInvocation, RunsTheOperationOnceInTheFrameTheDelayHasPassed) {
  const InvokeCase& c = GetParam();
  engine.time().setTimeScale(c.timeScale);
  runner.invoke("Ping", c.delay);
  // Runs well past each finite delay: at half speed 300 frames are 2.5 scaled seconds against 1.5.
  // An operation that repeated would have time to leave a second entry.
  frames(300);
  EXPECT_EQ(runner.pingFrames, c.expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(SixtyFps, DelayedInvocation,
                         ::testing::Values(InvokeCase{"OneAndAHalfSecondsIsFrame90", 1.5, 1.0f, {90}},
                                           InvokeCase{"AtHalfSpeedItIsFrame180", 1.5, 0.5f, {180}},
                                           InvokeCase{"NoDelayIsTheNextFrame", 0.0, 1.0f, {1}},
                                           InvokeCase{"AtTimeScaleZeroNever", 1.5, 0.0f, {}}),
                         [](const ::testing::TestParamInfo<InvokeCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(Routines, ADelayedInvocationOfARoutineOperationStartsTheRoutine) {
  runner.invoke("Blink", 0.5);
  // The delay of 0.5 s is over in frame 30, so after 29 frames nothing may have started. Blink
  // then waits its own 0.5 s from frame 30 and finishes in frame 60.
  frames(29);
  EXPECT_EQ(runner.steps, 0);
  frames(1);
  EXPECT_EQ(runner.steps, 1);
  EXPECT_EQ(runUntilDone(60), 60u);
}

TEST_F(Routines, ADelayedInvocationIsDroppedWhenItsObjectIsDestroyed) {
  runner.invoke("Ping", 0.5);
  engine.destroy(object);
  // From here on `runner` is destroyed and `pingFrames` cannot be read, so the check goes through
  // the scheduler's count.
  frames(60);
  EXPECT_EQ(engine.scheduler().invokeCount(), 0u);
}

TEST_F(Routines, ADelayedInvocationOutlivesDeactivation) {
  runner.invoke("Ping", 0.5);
  // Unlike a routine, a pending invocation is kept when its object goes inactive. It still runs on
  // time in frame 30, on the inactive object.
  object.setActive(false);
  frames(40);
  EXPECT_EQ(runner.pingFrames, (std::vector<std::uint64_t>{30}));
}

TEST_F(Routines, InvokingAnUnknownOperationLogsAnError) {
  runner.invoke("Nope", 1.0);
  // The name is checked at the call, not when the delay is over: no frame has been stepped yet.
  EXPECT_TRUE(engine.log().contains("invoke: no operation 'Nope' on Runner"));
  EXPECT_EQ(engine.scheduler().invokeCount(), 0u);
}

// --- failures ----------------------------------------------------------------------------------

TEST_F(Routines, AnExceptionInAFirstStepIsLoggedAndEndsOnlyThatRoutine) {
  // The exception must not leave startRoutine; the caller only sees an empty id.
  EXPECT_FALSE(runner.startRoutine(runner.throwAfter(0)));
  EXPECT_TRUE(engine.log().contains("Runner.routine on 'Lamp' failed: the lamp broke"));
  EXPECT_FALSE(runner.localsAlive);
}

TEST_F(Routines, AnExceptionInALaterStepIsLoggedAndTheFrameGoesOn) {
  Runner& other = engine.createObject("Other").addComponent<Runner>();
  runner.startRoutine(runner.throwAfter(2));
  other.startRoutine(other.everyFrame());
  Probe& late = engine.createObject("Late").addComponent<Probe>();
  int afterUpdates = 0;
  late.whenAfterUpdate = [&] { ++afterUpdates; };
  frames(4);
  EXPECT_TRUE(engine.log().contains("Runner.routine on 'Lamp' failed: the lamp broke"));
  EXPECT_FALSE(runner.localsAlive);
  // The start plus four frames. This includes frame 2, in which the routine started before this
  // one threw, so one failure may not cut the routine step short.
  EXPECT_EQ(other.steps, 5);
  EXPECT_EQ(afterUpdates, 4);
}

TEST_F(Routines, AnExceptionInADelayedInvocationIsLoggedAndTheFrameGoesOn) {
  runner.invoke("Explode", 0.1);
  // Due in the same frame as Explode (0.1 s is 6 frames) and queued behind it, so it runs only if
  // the exception is caught for each invocation separately.
  runner.invoke("Ping", 0.1);
  frames(10);
  EXPECT_TRUE(engine.log().contains("invoked operation failed"));
  EXPECT_EQ(runner.pingFrames, (std::vector<std::uint64_t>{6}));
}

}  // namespace
}  // namespace engine::test

// Transforms: world values through rotated and scaled parents, Euler angles, look-at, axes,
// point conversions and reparenting.
#include <ostream>

#include <gtest/gtest.h>

#include "Probe.h"

namespace engine::test {
namespace {

// Builds small hierarchies in a test engine, sets local or world values on one transform and reads
// the results back through others. The Transforms fixture supplies a turned and scaled parent with
// a child, so a mistake in the order of scale, rotation and translation changes the numbers. The
// parameterised suites below use single objects to pin down the Euler convention and the axis
// directions. Comparisons go through near and sameRotation, since floats rarely match exactly and
// a rotation has two quaternions.
constexpr float kTol = 1e-4f;

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected, float tol = kTol) {
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tol))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Two quaternions describe the same rotation when they are equal up to sign.
::testing::AssertionResult sameRotation(const Quat& a, const Quat& b) {
  // Normalising keeps length out of the comparison, and the absolute value accepts q and -q alike.
  // The dot product is the cosine of half the angle between them, so the 1e-6 margin lets through
  // about 0.16 degrees.
  const float d = std::abs(glm::dot(glm::normalize(a), glm::normalize(b)));
  if (d > 1.0f - 1e-6f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << angleBetween(a, b) << " degrees";
}

// The objects are made in member initialisers, which run after the CoreTest base has built the
// engine. parent has to stay declared before child, because members are initialised in declaration
// order and child is created under it.
class Transforms : public CoreTest {
 protected:
  // A parent at (1, 2, 3), turned 90 degrees about up and scaled by 2.
  SceneObject& parent = [this]() -> SceneObject& {
    SceneObject& p = engine.createObject("Parent");
    p.transform().setLocalPosition({1, 2, 3});
    p.transform().setLocalEulerAngles({0, 90, 0});
    p.transform().setLocalScale(Vec3(2.0f));
    return p;
  }();
  SceneObject& child = engine.createObject("Child", &parent);
};

TEST_F(Transforms, WorldPositionGoesThroughTheParentsScaleRotationAndPosition) {
  child.transform().setLocalPosition({1, 0, 0});
  // Scaled to (2, 0, 0), turned so +X points to -Z, moved by the parent's position.
  EXPECT_TRUE(near(child.transform().position(), {1, 2, 1}));
  EXPECT_TRUE(near(child.transform().lossyScale(), Vec3(2.0f)));

  // The target is (0, 0, 4) from the parent. World +Z is the parent's local -X, and the scale of 2
  // halves the distance, hence (-2, 0, 0).
  child.transform().setPosition({1, 2, 7});
  EXPECT_TRUE(near(child.transform().localPosition(), {-2, 0, 0}));
  EXPECT_TRUE(near(child.transform().position(), {1, 2, 7}));
}

TEST_F(Transforms, MovingTheParentMovesTheChildAndBumpsItsChangeStamp) {
  child.transform().setLocalPosition({0, 0, 1});
  const Vec3 before = child.transform().position();
  // The stamp is read after the child's own last change, so only the parent's move can raise it.
  const auto stamp = child.transform().changeStamp();
  parent.transform().setLocalPosition({11, 2, 3});
  EXPECT_TRUE(near(child.transform().position(), before + Vec3(10, 0, 0)));
  EXPECT_GT(child.transform().changeStamp(), stamp);
}

// World values are cached per transform and refreshed from generations: a read between any two
// changes anywhere up the chain must see the newest pose, and an untouched branch keeps its stamp.
TEST_F(Transforms, CachedWorldValuesFollowEveryChangeUpTheChainAndOnlyThere) {
  SceneObject& grandchild = engine.createObject("Grandchild", &child);
  SceneObject& other = engine.createObject("Other");
  grandchild.transform().setLocalPosition({0, 0, 1});
  // Reading here fills the cached values before the changes start; without it the later reads
  // could not show a stale cache. The position is (3, 2, 3): local +Z, doubled, points to world +X
  // from the parent.
  const Vec3 first = grandchild.transform().position();
  const auto otherStamp = other.transform().changeStamp();

  parent.transform().setLocalPosition({11, 2, 3});
  EXPECT_TRUE(near(grandchild.transform().position(), first + Vec3(10, 0, 0)));
  child.transform().setLocalPosition({0, 1, 0});  // in the parent's space: scaled by 2
  EXPECT_TRUE(near(grandchild.transform().position(), first + Vec3(10, 2, 0)));
  // With the turn gone, the grandchild's offset (0, 1, 1) is only doubled and added to the
  // parent's (11, 2, 3), giving (11, 4, 5).
  parent.transform().setLocalEulerAngles({0, 0, 0});
  EXPECT_TRUE(near(grandchild.transform().position(), {11, 4, 5}));
  EXPECT_TRUE(near(grandchild.transform().forward(), {0, 0, 1}));

  const auto before = grandchild.transform().changeStamp();
  EXPECT_EQ(grandchild.transform().changeStamp(), before) << "reading changes nothing";
  // Passing false keeps the local position (0, 0, 1), which is also the world position because
  // other sits unrotated at the origin.
  grandchild.setParent(&other, false);
  EXPECT_TRUE(near(grandchild.transform().position(), {0, 0, 1}));
  EXPECT_NE(grandchild.transform().changeStamp(), before);
  EXPECT_EQ(other.transform().changeStamp(), otherStamp) << "a child's move is not its parent's";
}

// Turns about the same axis add up: 90 from the parent and 45 locally read as 135. For a world yaw
// of 30 the local yaw must be 30 - 90 = -60, which reads back as 300.
TEST_F(Transforms, WorldRotationComposesAndSettingItSolvesForTheLocalRotation) {
  child.transform().setLocalEulerAngles({0, 45, 0});
  EXPECT_TRUE(near(child.transform().eulerAngles(), {0, 135, 0}));
  child.transform().setEulerAngles({0, 30, 0});
  EXPECT_TRUE(near(child.transform().localEulerAngles(), {0, 300, 0}));
  EXPECT_TRUE(sameRotation(child.transform().rotation(), quatFromEuler({0, 30, 0})));
}

// The child has a tilt and a different scale on each axis, so the inverse must undo the steps in
// exactly the reverse order. A grandchild's world position serves as an independent check of
// transformPoint. The round trips get a wider tolerance, as rounding errors grow with the larger
// coordinates.
TEST_F(Transforms, LocalAndWorldPointsConvertBothWays) {
  SceneObject& grandchild = engine.createObject("Grandchild", &child);
  child.transform().setLocalPosition({0, 1, 0});
  child.transform().setLocalEulerAngles({30, 0, 10});
  child.transform().setLocalScale({1, 0.5f, 3});
  grandchild.transform().setLocalPosition({0.5f, -1, 2});

  const Transform& t = child.transform();
  EXPECT_TRUE(
      near(t.transformPoint(grandchild.transform().localPosition()), grandchild.transform().position()));
  for (const Vec3& p : {Vec3(0, 0, 0), Vec3(5, -2, 1), Vec3(-3, 4, 10)}) {
    EXPECT_TRUE(near(t.inverseTransformPoint(t.transformPoint(p)), p, 1e-3f));
    EXPECT_TRUE(near(t.transformPoint(t.inverseTransformPoint(p)), p, 1e-3f));
  }
  EXPECT_TRUE(near(t.transformPoint({0, 0, 0}), t.position()));
  EXPECT_TRUE(near(parent.transform().inverseTransformPoint(parent.transform().position()), {0, 0, 0}));
}

// Keeping the world pose means solving for new local values. The world scale is 2, so under a
// parent scaled by 0.5 the local scale has to become 4. With no parent, local and world values
// coincide, which the last two checks use.
TEST_F(Transforms, SetParentKeepsTheWorldPoseByDefault) {
  child.transform().setLocalPosition({1, 2, 3});
  child.transform().setLocalEulerAngles({10, 20, 30});
  const Vec3 pos = child.transform().position();
  const Quat rot = child.transform().rotation();
  const Vec3 scale = child.transform().lossyScale();

  SceneObject& other = engine.createObject("Other");
  other.transform().setLocalPosition({-4, 0, 2});
  other.transform().setLocalEulerAngles({0, -60, 0});
  other.transform().setLocalScale(Vec3(0.5f));
  child.setParent(&other);
  EXPECT_EQ(child.parent(), &other);
  EXPECT_TRUE(near(child.transform().position(), pos));
  EXPECT_TRUE(sameRotation(child.transform().rotation(), rot));
  EXPECT_TRUE(near(child.transform().lossyScale(), scale));

  child.setParent(nullptr);
  EXPECT_EQ(child.parent(), nullptr);
  EXPECT_TRUE(near(child.transform().position(), pos));
  EXPECT_TRUE(near(child.transform().localPosition(), pos));
  EXPECT_TRUE(near(child.transform().localScale(), scale));
}

// The child's world position was (1, 2, 1) under the parent; detached without compensation, its
// local (1, 0, 0) becomes the world position.
TEST_F(Transforms, SetParentWithoutKeepingTheWorldPoseKeepsTheLocalValues) {
  child.transform().setLocalPosition({1, 0, 0});
  child.setParent(nullptr, false);
  EXPECT_TRUE(near(child.transform().position(), {1, 0, 0}));
}

// The grandchild is two levels down, so looking only at direct children would not find the cycle.
// A refused call leaves both existing links as they were.
TEST_F(Transforms, SetParentRefusesToMakeACycle) {
  SceneObject& grandchild = engine.createObject("Grandchild", &child);
  parent.setParent(&grandchild);
  EXPECT_EQ(parent.parent(), nullptr);
  EXPECT_EQ(grandchild.parent(), &child);
}

// The mover's own active flag is not touched; it goes inactive through its new ancestor. The count
// of 1 also rules out a second onDisable for the same move.
TEST_F(Transforms, SetParentUnderAnInactiveObjectDeactivatesTheChild) {
  SceneObject& mover = engine.createObject("Mover");
  mover.addComponent<Probe>();
  SceneObject& hidden = inactiveObject("Hidden");
  mover.setParent(&hidden);
  EXPECT_FALSE(mover.activeInHierarchy());
  EXPECT_EQ(journal.count("Mover.onDisable"), 1);
  EXPECT_EQ(mover.path(), "Hidden/Mover");
}

// The first target lies at (1, 0, 1) from the eye, which normalises to (h, 0, h) and a yaw of 45.
// The second lies at (0, -1, 1), a pitch of +45, since positive pitch looks down.
TEST_F(Transforms, LookAtTurnsForwardToTheTargetWithUpTowardsWorldUp) {
  SceneObject& eye = engine.createObject("Eye");
  eye.transform().setPosition({1, 1, 1});
  eye.transform().lookAt({2, 1, 2});
  const float h = std::sqrt(0.5f);
  EXPECT_TRUE(near(eye.transform().forward(), {h, 0, h}));
  EXPECT_TRUE(near(eye.transform().up(), {0, 1, 0}));
  EXPECT_TRUE(near(eye.transform().right(), {h, 0, -h}));
  EXPECT_TRUE(near(eye.transform().eulerAngles(), {0, 45, 0}));

  eye.transform().lookAt({1, 0, 2});  // down and ahead
  EXPECT_TRUE(near(eye.transform().forward(), {0, -h, h}));
  EXPECT_NEAR(eye.transform().right().y, 0.0f, kTol) << "no roll: right stays level";
  EXPECT_TRUE(near(eye.transform().eulerAngles(), {45, 0, 0}));
}

// Both calls are degenerate: looking straight up makes forward parallel to world up, which then
// cannot fix the roll, and a target at the eye's own position has no direction to normalise.
TEST_F(Transforms, LookAtStraightUpOrAtItsOwnPositionGivesAUsableRotation) {
  SceneObject& eye = engine.createObject("Eye");
  eye.transform().lookAt({0, 5, 0});
  EXPECT_TRUE(near(eye.transform().forward(), {0, 1, 0}));
  const Quat before = eye.transform().rotation();
  eye.transform().lookAt(eye.transform().position());
  EXPECT_TRUE(sameRotation(eye.transform().rotation(), before)) << "no direction: unchanged";
}

// The parent is turned by 90 degrees, so a lookAt that stored the world rotation as the local one
// would leave the child facing +X instead of +Z.
TEST_F(Transforms, LookAtFromInsideARotatedParentStillAimsInWorldSpace) {
  child.transform().setLocalPosition({0, 0, 0});
  child.transform().lookAt(parent.transform().position() + Vec3(0, 0, 5));
  EXPECT_TRUE(near(child.transform().forward(), {0, 0, 1}));
}

// --- Euler angles and axes ---------------------------------------------------------------------

struct EulerCase {
  const char* name;
  Vec3 input;
  Vec3 expected;  // what eulerAngles reads back: each angle in [0, 360)
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
void PrintTo(const EulerCase& c, std::ostream* os) {
  *os << c.name;
}

class EulerRoundTrip : public CoreTestWithParam<EulerCase> {};

TEST_P(EulerRoundTrip, ReadsBackTheSameRotationWithAnglesInZeroTo360) {
  const EulerCase& c = GetParam();
  SceneObject& o = engine.createObject("O");
  o.transform().setEulerAngles(c.input);
  const Vec3 read = o.transform().eulerAngles();
  // The tolerance is in degrees and wider than kTol, because recovering angles from a rotation
  // loses precision close to a pitch of 90.
  EXPECT_TRUE(near(read, c.expected, 1e-2f));
  EXPECT_TRUE(sameRotation(quatFromEuler(read), quatFromEuler(c.input)));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(read[i], 0.0f);
    EXPECT_LT(read[i], 360.0f);
  }
}

// Pitch reads back within 90 degrees of level, so 100 becomes 80 with yaw and roll both turned by
// 180, which is the same rotation. At exactly 90 or -90 yaw and roll turn about one axis and
// cannot be told apart; the whole turn is then reported as yaw, with roll 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, EulerRoundTrip,
    ::testing::Values(EulerCase{"Identity", {0, 0, 0}, {0, 0, 0}},
                      EulerCase{"AllThreeAxes", {30, 45, 60}, {30, 45, 60}},
                      EulerCase{"NegativePitchWraps", {-30, 0, 0}, {330, 0, 0}},
                      EulerCase{"NegativeYawWraps", {0, -90, 0}, {0, 270, 0}},
                      EulerCase{"MoreThanATurnWraps", {0, 450, 0}, {0, 90, 0}},
                      EulerCase{"LargeYawAndRoll", {10, 200, 350}, {10, 200, 350}},
                      EulerCase{"NearlyStraightDown", {89, 10, 20}, {89, 10, 20}},
                      EulerCase{"PitchPast90FlipsYawAndRoll", {100, 0, 0}, {80, 180, 180}},
                      EulerCase{"StraightDownPutsTheTurnInYaw", {90, 30, 0}, {90, 30, 0}},
                      EulerCase{"StraightUpPutsTheTurnInYaw", {-90, 30, 0}, {270, 30, 0}}),
    [](const ::testing::TestParamInfo<EulerCase>& p) { return std::string(p.param.name); });

struct AxesCase {
  const char* name;
  Vec3 euler;
  Vec3 forward, right, up;
};

void PrintTo(const AxesCase& c, std::ostream* os) {
  *os << c.name;
}

class Axes : public CoreTestWithParam<AxesCase> {};

// Three axes are compared because forward alone would not reveal a wrong roll, and a mirrored
// right axis would go unnoticed as well.
TEST_P(Axes, ForwardIsLocalPlusZRightPlusXUpPlusY) {
  const AxesCase& c = GetParam();
  SceneObject& o = engine.createObject("O");
  o.transform().setEulerAngles(c.euler);
  EXPECT_TRUE(near(o.transform().forward(), c.forward));
  EXPECT_TRUE(near(o.transform().right(), c.right));
  EXPECT_TRUE(near(o.transform().up(), c.up));
}

// In YawAfterPitch the pitch takes forward to -Y and up to +Z; the yaw then leaves forward alone
// and carries up on to +X. Applied the other way round, forward would not end at -Y for both turns
// about world axes.
INSTANTIATE_TEST_SUITE_P(
    Cases, Axes,
    ::testing::Values(AxesCase{"Identity", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
                      AxesCase{"Yaw90FacesPlusX", {0, 90, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                      AxesCase{"Yaw180FacesMinusZ", {0, 180, 0}, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
                      AxesCase{"PositivePitchLooksDown", {90, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                      AxesCase{"NegativePitchLooksUp", {-90, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
                      AxesCase{"Roll90TiltsRightUp", {0, 0, 90}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
                      // Roll first, then pitch, then yaw: the yaw stays a turn about world up.
                      AxesCase{"YawAfterPitch", {90, 90, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<AxesCase>& p) { return std::string(p.param.name); });

class YawDirection : public ::testing::TestWithParam<std::pair<float, Vec3>> {};

// The expected vectors are (sin yaw, 0, cos yaw). Checking the quaternion against the same values
// keeps the helper and the Euler convention in agreement.
TEST_P(YawDirection, IsTheForwardOfAnObjectTurnedByThatYaw) {
  const auto& [yaw, expected] = GetParam();
  EXPECT_TRUE(near(yawDirection(yaw), expected));
  EXPECT_TRUE(near(quatFromEuler({0, yaw, 0}) * Vec3(0, 0, 1), expected));
}

INSTANTIATE_TEST_SUITE_P(Degrees, YawDirection,
                         ::testing::Values(std::pair{0.0f, Vec3(0, 0, 1)}, std::pair{90.0f, Vec3(1, 0, 0)},
                                           std::pair{180.0f, Vec3(0, 0, -1)},
                                           std::pair{270.0f, Vec3(-1, 0, 0)},
                                           std::pair{-90.0f, Vec3(-1, 0, 0)},
                                           std::pair{45.0f, Vec3(std::sqrt(0.5f), 0, std::sqrt(0.5f))}));

}  // namespace
}  // namespace engine::test

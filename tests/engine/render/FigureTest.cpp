// Figures: poses from the pose field and from an animation controller's state and parameters,
// walking when carried, the kick's swing and the fall backwards. A sheet of poses is drawn for a
// person to look at.
#include "engine/render/Figure.h"

#include <filesystem>

#include "GlFixture.h"
#include "engine/anim/AnimationController.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

namespace engine::test {
namespace {

// Parts by their place in Figure::parts().
constexpr std::size_t kLeftLeg = 0, kRightFoot = 3, kHead = 9;

Vec3 centreOf(const FigurePart& p) {
  return Vec3(p.local[3]);
}

class FigureTest : public ::testing::Test {
 protected:
  FigureTest() {
    e.log().setConsole(false);
    figure = &e.createObject("Dummy").addComponent<Figure>();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  // Carries the figure forward at 2.5 units a second for 40 frames; returns the widest swing of
  // its left leg from where it stood.
  float legSwingWhileCarried() {
    frames(2);
    const float still = centreOf(figure->parts()[kLeftLeg]).z;
    float widest = 0.0f;
    for (int i = 0; i < 40; ++i) {
      figure->object().transform().translate({0, 0, 2.5f * static_cast<float>(kFrame)});
      frames(1);
      widest = std::max(widest, std::abs(centreOf(figure->parts()[kLeftLeg]).z - still));
    }
    return widest;
  }
  Engine e;
  Figure* figure = nullptr;
};

TEST_F(FigureTest, StandsUprightFacingForwardAtItsHeight) {
  frames(2);
  const auto& parts = figure->parts();
  const Vec3 head = centreOf(parts[kHead]);
  EXPECT_NEAR(head.x, 0.0f, 1e-4f);
  EXPECT_GT(head.y, 1.45f);
  EXPECT_LT(head.y, 1.8f);
  // The eyes are on the +Z side of the head.
  EXPECT_GT(centreOf(parts[10]).z, head.z);
  figure->height = 0.9f;
  frames(1);
  EXPECT_LT(centreOf(figure->parts()[kHead]).y, 0.9f);
}

TEST_F(FigureTest, KickSwingsTheRightFootForwardAndUpThenStandsAgain) {
  const float restZ = [&] {
    frames(1);
    return centreOf(figure->parts()[kRightFoot]).z;
  }();
  figure->pose = FigurePose::Kick;
  frames(22);  // about 0.37 s: the strike
  const Vec3 foot = centreOf(figure->parts()[kRightFoot]);
  EXPECT_GT(foot.z, restZ + 0.4f);
  EXPECT_GT(foot.y, 0.3f);
  frames(30);
  EXPECT_EQ(figure->currentPose(), FigurePose::Idle);
  EXPECT_NEAR(centreOf(figure->parts()[kRightFoot]).z, restZ, 0.02f);
}

TEST_F(FigureTest, LoseFallsBackwardsAndStaysDown) {
  figure->pose = FigurePose::Lose;
  frames(90);
  const Vec3 head = centreOf(figure->parts()[kHead]);
  EXPECT_LT(head.y, 0.5f);
  EXPECT_LT(head.z, -1.2f);  // behind: away from where it faced
  EXPECT_EQ(figure->currentPose(), FigurePose::Lose);
}

TEST_F(FigureTest, FigureMovedByCodeSwingsItsLegs) {
  EXPECT_GT(legSwingWhileCarried(), 0.1f);
}

// With the game held (time scale 0) a figure stands still on game time; one that runs on real
// time still walks when carried, as the replay of a sighting needs.
TEST_F(FigureTest, AHeldGameStopsTheGaitUnlessTheFigureRunsOnRealTime) {
  for (const bool unscaled : {false, true}) {
    figure->unscaledTime = unscaled;
    e.time().setTimeScale(0.0f);
    const float widest = legSwingWhileCarried();
    if (unscaled) {
      EXPECT_GT(widest, 0.1f) << "on real time the legs swing";
      EXPECT_EQ(figure->shownPose(), FigurePose::Walk);
    } else {
      EXPECT_LT(widest, 1e-4f) << "on game time, held, the figure keeps its pose";
    }
  }
}

AnimatorControllerDef enemyController() {
  using T = AnimatorParameterType;
  AnimatorControllerDef d;
  d.parameters = {
      {"isRun", T::Trigger, 0}, {"isKick", T::Trigger, 0}, {"lose", T::Bool, 0}, {"speed", T::Float, 0}};
  d.states = {{"Idle", 1.0f, 1.0f, true, {}}, {"Run", 0.8f, 1.0f, true, {}}, {"Kick", 1.2f, 1.0f, false, {}}};
  d.transitions = {{kAnyState, "Run", {{"isRun"}}, std::nullopt},
                   {"Run", "Kick", {{"isKick"}}, std::nullopt}};
  return d;
}

TEST_F(FigureTest, FollowsTheControllerStateAndItsLoseFlag) {
  auto& anim = figure->object().addComponent<AnimationController>();
  anim.setController(AnimatorControllerAsset::create("Enemy", enemyController()));
  frames(2);
  EXPECT_EQ(figure->currentPose(), FigurePose::Idle);
  anim.setTrigger("isRun");
  frames(2);
  EXPECT_EQ(figure->currentPose(), FigurePose::Run);
  anim.setTrigger("isKick");
  frames(3);
  EXPECT_EQ(figure->currentPose(), FigurePose::Kick);
  // The kick runs on the clip's clock: its time is the state's.
  EXPECT_FLOAT_EQ(figure->poseTime(), anim.stateTime);
  frames(80);  // past one swing: the state still says kick, so the figure does not jump back
  EXPECT_EQ(figure->currentPose(), FigurePose::Kick);
  anim.setBool("lose", true);
  frames(1);
  EXPECT_EQ(figure->currentPose(), FigurePose::Lose);
}

TEST_F(FigureTest, ControllerOnAParentDrivesAChildModel) {
  auto& enemy = e.createObject("Enemy");
  auto& anim = enemy.addComponent<AnimationController>();
  anim.setController(AnimatorControllerAsset::create("Enemy", enemyController()));
  auto& model = e.createObject("Model", &enemy).addComponent<Figure>();
  frames(1);
  anim.setTrigger("isRun");
  frames(2);
  EXPECT_EQ(model.currentPose(), FigurePose::Run);
}

TEST(FigurePoseCodec, ReadsItsNamesAndRejectsOthers) {
  struct NoContext : LoadContext {
    SceneObject& resolveObject(const std::string& id) override { throw FieldError(id); }
    std::shared_ptr<Asset> resolveAsset(const std::string& n) override { throw FieldError(n); }
    Engine& engine() override { throw FieldError("engine"); }
  } ctx;
  FigurePose p = FigurePose::Idle;
  FieldCodec<FigurePose>::read(Json("kick"), p, ctx);
  EXPECT_EQ(p, FigurePose::Kick);
  EXPECT_EQ(FieldCodec<FigurePose>::write(FigurePose::Lose), Json("lose"));
  EXPECT_THROW(FieldCodec<FigurePose>::read(Json("dance"), p, ctx), FieldError);
  EXPECT_THROW(FieldCodec<FigurePose>::read(Json(3), p, ctx), FieldError);
}

class FigureSheet : public GlTest {};

TEST_F(FigureSheet, PosesReadAtPhoneSize) {
  SIGHTLINE_REQUIRE_GL(960, 480);
  auto& cam = engine_.createObject("Camera");
  cam.transform().setPosition({0, 5, -8.0f});
  cam.transform().lookAt({0, 0.6f, 0});
  cam.addComponent<Camera>().fieldOfView = 40;
  auto& floor = engine_.createObject("Floor");
  floor.transform().setLocalScale({20, 1, 20});
  auto& fr = floor.addComponent<MeshRenderer>();
  fr.mesh = makePlane();
  fr.color = {0.93f, 0.9f, 0.84f, 1};
  const FigurePose poses[] = {FigurePose::Idle, FigurePose::Walk, FigurePose::Run, FigurePose::Kick,
                              FigurePose::Lose};
  std::vector<Figure*> figures;
  for (int i = 0; i < 5; ++i) {
    auto& o = engine_.createObject("Figure");
    o.transform().setPosition({-3.2f + 1.6f * static_cast<float>(i), 0, i == 4 ? 1.0f : 0.0f});
    o.transform().setEulerAngles({0, i == 3 ? 90.0f : 200.0f, 0});
    auto& f = o.addComponent<Figure>();
    f.pose = poses[i];
    if (i >= 3) f.bodyColor = {0.9f, 0.2f, 0.2f, 1};
    figures.push_back(&f);
  }
  for (int i = 0; i < 22; ++i) engine_.step(kFrame);  // the kick at its strike
  renderer_->saveScreenshot(std::filesystem::path(SIGHTLINE_BINARY_DIR) / "render_figures.png");
  EXPECT_EQ(renderer_->stats().figures, 5);
}

}  // namespace
}  // namespace engine::test

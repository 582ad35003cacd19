// View obstruction: a wall between the camera and the pivot fades to the target alpha over a
// third of a second and back to exactly its own alpha; the target itself is never faded; shared
// materials fade per renderer; a panning rig scans nothing.
#include <memory>

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "tests/game/camera/RigFixture.h"

namespace game::test {
namespace {

using engine::Vec3;

class ObstructionFadeTest : public RigTest {
 protected:
  void SetUp() override {
    RigTest::SetUp();
    shared = std::make_shared<engine::Material>("Wall", engine::Color(0.4f, 0.5f, 0.6f, 0.8f));
  }
  // A wall 4 wide, 6 high and 1 deep standing on the floor at x, z.
  engine::SceneObject& wall(const char* name, float x, float z) {
    engine::SceneObject& o = e.createObject(name);
    o.transform().setPosition({x, 3, z});
    o.addComponent<engine::BoxCollider>().setSize({4, 6, 1});
    o.addComponent<engine::MeshRenderer>().baseMaterial = shared;
    return o;
  }
  static engine::MeshRenderer& renderer(engine::SceneObject& o) {
    return *o.getComponent<engine::MeshRenderer>();
  }
  static float alpha(engine::SceneObject& o) { return renderer(o).drawColor().a; }
  const ObstructionObj* entry(const engine::SceneObject& o) const {
    for (const ObstructionObj& x : cam->obstructiveObjects)
      if (x.obj.get() == &o) return &x;
    return nullptr;
  }
  bool inHits(const engine::SceneObject& o) const {
    for (const auto& h : cam->hitObjects)
      if (h.get() == &o) return true;
    return false;
  }

  std::shared_ptr<engine::Material> shared;
};

TEST_F(ObstructionFadeTest, AWallFadesOutOverAThirdOfASecondAndBackToExactlyItsAlpha) {
  engine::SceneObject& w = wall("Wall", 0, -4);  // on the line from the camera (0, 11, -10) to (0, 1, 0)
  buildCamera();
  frame();  // the first scan finds it
  const ObstructionObj* tracked = entry(w);
  ASSERT_NE(tracked, nullptr);
  ASSERT_EQ(tracked->materials.size(), 1u);
  EXPECT_FLOAT_EQ(tracked->materials[0].initialAlpha, 0.8f);
  EXPECT_TRUE(tracked->activateFade);
  EXPECT_FLOAT_EQ(alpha(w), 0.8f);

  // Each frame's fade uses the fade position the frame before left: 1, 0.95, ...
  frame(10);
  EXPECT_NEAR(alpha(w), 0.1f + 0.7f * 0.55f, 1e-4f);
  // Twenty steps of 0.05 (a third of a second) bring the fade position to 0; the next frame's
  // colour shows it.
  frame(11);
  EXPECT_NEAR(alpha(w), 0.1f, 1e-5f);
  frame(5);
  EXPECT_FLOAT_EQ(alpha(w), 0.1f);

  // The player steps out from behind it: nothing but him is on the line any more.
  player->transform().setPosition({12, 0, 0});
  frame(10);
  EXPECT_TRUE(cam->hitObjects.empty());
  ASSERT_NE(entry(w), nullptr);
  EXPECT_FALSE(entry(w)->activateFade);
  EXPECT_GT(alpha(w), 0.1f);
  EXPECT_LT(alpha(w), 0.8f);
  frame(14);
  EXPECT_EQ(alpha(w), 0.8f);
  EXPECT_EQ(entry(w), nullptr);
  EXPECT_TRUE(cam->obstructiveObjects.empty());
}

TEST_F(ObstructionFadeTest, TheTargetIsNeverFadedButItsChildrenAre) {
  player->addComponent<engine::MeshRenderer>();
  engine::SceneObject& pack = e.createObject("Backpack", player);
  pack.transform().setLocalPosition({0, 1.5f, -0.5f});
  pack.addComponent<engine::BoxCollider>().setSize({0.4f, 0.4f, 0.4f});
  pack.addComponent<engine::MeshRenderer>().color = {1, 0, 0, 1};
  buildCamera();
  frame(30);
  EXPECT_FALSE(inHits(*player));
  EXPECT_EQ(entry(*player), nullptr);
  EXPECT_FLOAT_EQ(alpha(*player), 1.0f);
  EXPECT_TRUE(inHits(pack));
  EXPECT_FLOAT_EQ(alpha(pack), 0.1f);
}

TEST_F(ObstructionFadeTest, RenderersSharingAMaterialFadeApartAndInactiveChildrenAreLeftAlone) {
  engine::SceneObject& crossed = wall("Crossed", 0, -4);
  engine::SceneObject& aside = wall("Aside", 8, -4);
  engine::SceneObject& trim = e.createObject("Trim", &crossed);
  trim.addComponent<engine::MeshRenderer>().baseMaterial = shared;
  engine::SceneObject& hidden = e.createObject("Hidden", &crossed);
  hidden.addComponent<engine::MeshRenderer>().baseMaterial = shared;
  hidden.setActive(false);
  buildCamera();
  frame(30);
  ASSERT_NE(entry(crossed), nullptr);
  // The wall's own renderer and its active child's, each with an instance of its own.
  EXPECT_EQ(entry(crossed)->materials.size(), 2u);
  EXPECT_FLOAT_EQ(alpha(crossed), 0.1f);
  EXPECT_FLOAT_EQ(alpha(trim), 0.1f);
  EXPECT_FALSE(renderer(hidden).hasInstance());
  EXPECT_FLOAT_EQ(alpha(hidden), 0.8f);
  EXPECT_FALSE(renderer(aside).hasInstance());
  EXPECT_FLOAT_EQ(alpha(aside), 0.8f);
  EXPECT_FLOAT_EQ(shared->color.a, 0.8f);
  // Colour other than alpha is left as it was.
  EXPECT_EQ(engine::Vec3(renderer(crossed).drawColor()), engine::Vec3(0.4f, 0.5f, 0.6f));
}

TEST_F(ObstructionFadeTest, WhilePanningNothingIsScannedAndEntriesFinishTheirFade) {
  engine::SceneObject& w = wall("Wall", 0, -4);
  buildCamera();
  frame(3);
  input->queueMouseButton(2, true);
  frame();
  ASSERT_FALSE(rig->trackPlayer);
  // Out of the way now, but no scan sees it go: it keeps fading out.
  w.transform().setPosition({30, 3, -4});
  frame(30);
  EXPECT_TRUE(inHits(w));
  ASSERT_NE(entry(w), nullptr);
  EXPECT_TRUE(entry(w)->activateFade);
  EXPECT_FLOAT_EQ(alpha(w), 0.1f);
  // Back to tracking: the scan runs again and the wall fades back in.
  input->queueMouseButton(2, false);
  input->queueMouseButton(1, true);
  frame();
  input->queueMouseButton(1, false);
  frame(30);
  EXPECT_EQ(entry(w), nullptr);
  EXPECT_EQ(alpha(w), 0.8f);
}

TEST_F(ObstructionFadeTest, ObjectsWithoutRenderersAreTrackedWithNoMaterialsAndLeaveOnceClear) {
  engine::SceneObject& post = e.createObject("Post");
  post.transform().setPosition({0, 3, -4});
  post.addComponent<engine::BoxCollider>().setSize({1, 6, 1});
  buildCamera();
  frame();
  ASSERT_NE(entry(post), nullptr);
  EXPECT_TRUE(entry(post)->materials.empty());
  post.getComponent<engine::BoxCollider>()->setEnabled(false);
  frame(30);
  EXPECT_TRUE(cam->obstructiveObjects.empty());
}

}  // namespace
}  // namespace game::test

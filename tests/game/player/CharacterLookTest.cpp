// Character looks: each of the store's characters differs from every other, the figure takes its
// colours and build, and a hat stays on the head through the caught fall.
#include "game/player/CharacterLook.h"

#include <cmath>
#include <set>
#include <tuple>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/store/MemoryStore.h"

namespace game {
namespace {

constexpr double kFrame = 1.0 / 60.0;

// Each test gets its own engine with primitive meshes, a captured log and an empty in-memory
// store, so no stored choice carries over between tests.
class CharacterLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e.log().setConsole(false);
    e.log().startCapture();
    engine::registerPrimitiveMeshes(e.assets());
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
  }
  engine::SceneObject& dressed(std::int32_t character) {
    // Built inactive so the look's field is set before its creation runs, as a scene file does.
    engine::SceneObject& o = e.createObject("Character");
    o.setActive(false);
    o.addComponent<engine::Figure>();
    o.addComponent<CharacterLook>().character = character;
    o.setActive(true);
    return o;
  }
  // Steps the whole engine, so the figure's pose, the look and the hat move on together by n
  // sixtieths of a second.
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.step(kFrame);
  }
  engine::Engine e;
};

TEST_F(CharacterLookTest, EveryCharacterLooksDifferentFromEveryOther) {
  // The set drops duplicates, so two characters that share body colour, height and hat leave it
  // smaller than kCount. The name is not part of the key: two looks that differ only in name would
  // fail.
  std::set<std::tuple<float, float, float, float, int>> seen;
  for (std::int32_t i = 0; i < CharacterLook::kCount; ++i) {
    const CharacterLookInfo& look = CharacterLook::look(i);
    EXPECT_FALSE(look.name.empty());
    seen.insert({look.body.r, look.body.g, look.body.b, look.height, static_cast<int>(look.hat)});
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(CharacterLook::kCount));
  EXPECT_GE(CharacterLook::kCount, 5);
  // Addresses are compared, not values: look() hands out references to lasting entries, and both
  // an index below zero and kCount itself must give the very entry of index 0.
  EXPECT_EQ(&CharacterLook::look(-3), &CharacterLook::look(0)) << "out of range reads as the first";
  EXPECT_EQ(&CharacterLook::look(CharacterLook::kCount), &CharacterLook::look(0));
}

TEST_F(CharacterLookTest, TheFigureTakesTheLookAndTheHatStaysOnTheHeadAsItFalls) {
  engine::SceneObject& gent = dressed(3);
  frames(2);
  const auto* figure = gent.getComponent<engine::Figure>();
  const CharacterLookInfo& look = CharacterLook::look(3);
  EXPECT_EQ(figure->bodyColor, look.body);
  EXPECT_FLOAT_EQ(figure->height, look.height);
  engine::SceneObject* hat = gent.getComponent<CharacterLook>()->hat();
  ASSERT_NE(hat, nullptr);
  ASSERT_EQ(hat->childCount(), 2u) << "a top hat: crown and brim";
  EXPECT_NE(hat->child(0)->getComponent<engine::MeshRenderer>()->mesh, nullptr);

  // Reads the parts afresh on each call, because the pose moves them between checks. Column 3 of a
  // glm matrix is its translation, and part 9 is the one the hat has to follow.
  auto headCentre = [&] { return engine::Vec3(figure->parts()[9].local[3]); };
  EXPECT_NEAR(glm::length(hat->transform().localPosition() - headCentre()), 0.0f, 0.05f);
  EXPECT_GT(headCentre().y, 1.6f) << "standing, the head is up";

  gent.getComponent<engine::Figure>()->pose = engine::FigurePose::Lose;
  // Sixty frames are one second, time for the figure to go from standing to lying before the head
  // is measured again.
  frames(60);
  EXPECT_LT(headCentre().y, 0.6f) << "fallen, the head is near the floor";
  EXPECT_NEAR(glm::length(hat->transform().localPosition() - headCentre()), 0.0f, 0.05f)
      << "the hat went down with the head";
  // The crown points away from the body, along the fallen figure, not up.
  const engine::Vec3 up = hat->transform().localRotation() * engine::Vec3(0, 1, 0);
  // An upright hat would give 1 here. Below 0.5 means the hat's own up axis has tipped more than
  // 60 degrees from the vertical.
  EXPECT_LT(up.y, 0.5f);
}

TEST_F(CharacterLookTest, MinusOneWearsTheStoredChoiceAndABadChoiceWearsTheFirst) {
  // The choice is stored before the object is dressed, so it is already there when the look with
  // character -1 first runs.
  e.service<engine::ProgressStore>().setInt("currentSelectedPlayer", 4);
  engine::SceneObject& chosen = dressed(-1);
  frames(1);
  EXPECT_EQ(chosen.getComponent<CharacterLook>()->shown(), 4);
  EXPECT_FLOAT_EQ(chosen.getComponent<engine::Figure>()->height, CharacterLook::look(4).height);

  // The first object stays in the scene. Only the one dressed after this write is expected to meet
  // the bad choice.
  e.service<engine::ProgressStore>().setInt("currentSelectedPlayer", 99);
  engine::SceneObject& stray = dressed(-1);
  frames(1);
  EXPECT_EQ(stray.getComponent<CharacterLook>()->shown(), 0);
  EXPECT_EQ(stray.getComponent<CharacterLook>()->hat(), nullptr) << "the first character wears no hat";
  // Falling back to character 0 must not be silent: the log has to name the number that was
  // refused.
  bool warned = false;
  for (const auto& line : e.log().captured())
    warned = warned || line.text.find("no character 99") != std::string::npos;
  EXPECT_TRUE(warned);
}

}  // namespace
}  // namespace game

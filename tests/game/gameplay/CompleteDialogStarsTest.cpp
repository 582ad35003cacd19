// The complete dialog's stars: a rule on the time left that the dialog spells out.
#include <gtest/gtest.h>

#include "game/gameplay/GameplayScript_Handler.h"

namespace game {
namespace {

struct StarsCase {
  bool timed;
  float left, aloted;
  int stars;
};

TEST(CompleteDialogStars, FollowTheShareOfTheClockLeft) {
  const StarsCase cases[] = {
      {true, 60.0f, 120.0f, 3}, {true, 59.9f, 120.0f, 2},  {true, 30.0f, 120.0f, 2},
      {true, 29.9f, 120.0f, 1}, {true, 0.0f, 120.0f, 1},   {true, 150.0f, 120.0f, 3},  // extra time
      {false, 100.0f, 0.0f, 0}, {false, 60.0f, 120.0f, 0},                             // untimed
      {true, 10.0f, 0.0f, 0},                                                          // no clock to rate
  };
  for (const auto& c : cases)
    EXPECT_EQ(GameplayScript_Handler::starsFor(c.timed, c.left, c.aloted), c.stars)
        << (c.timed ? "timed " : "untimed ") << c.left << " of " << c.aloted;
}

}  // namespace
}  // namespace game

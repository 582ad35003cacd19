// A component with run-time state beside its fields shows it in dumps under "state", with the
// dump's options; one without shows no such key, so older dumps keep their shape.
#include "engine/scene/StateDump.h"

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace {

// Checks that a component's run-time state appears in the engine's dump exactly when its type
// offers dumpState. Counter has that method and Plain does not, and both sit on one object so that
// a single dump shows both shapes. The test steps the engine, dumps it with default options and
// then again with mesh arrays switched on, which must reach Counter's method.
class Counter : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Counter";
  static void describe(engine::TypeBuilder<Counter>& t) { t.field("step", &Counter::step); }
  engine::Json dumpState(const engine::DumpOptions& options) const {
    engine::Json state{{"ticks", ticks}};
    if (options.meshArrays) state["detail"] = true;
    return state;
  }
  void update() override { ticks += step; }
  int step = 1;
  int ticks = 0;
};

class Plain : public engine::Component {
 public:
  static constexpr const char* kTypeName = "Plain";
  static void describe(engine::TypeBuilder<Plain>& t) { t.field("value", &Plain::value); }
  int value = 3;
};

TEST(StateDump, RunTimeStateSitsBesideTheFieldsOfTypesThatHaveIt) {
  engine::Engine e;
  e.log().setConsole(false);
  auto& o = e.createObject("Thing");
  o.addComponent<Counter>();
  o.addComponent<Plain>();
  // Each step runs update() once, so ticks goes 1, 2, 3 with the default step of 1.
  for (int i = 0; i < 3; ++i) e.step(1.0 / 60.0);
  const auto dump = engine::dumpState(e);
  const auto& components = dump["objects"][0]["components"];
  ASSERT_EQ(components.size(), 2u);
  EXPECT_EQ(components[0]["fields"], engine::Json::parse(R"({"step": 1})"));
  EXPECT_EQ(components[0]["state"], engine::Json::parse(R"({"ticks": 3})"));
  EXPECT_FALSE(components[1].contains("state")) << components[1].dump();
  engine::DumpOptions detailed;
  detailed.meshArrays = true;
  // No step lies between the dumps, so only the changed option can have added "detail".
  EXPECT_EQ(engine::dumpState(e, detailed)["objects"][0]["components"][0]["state"]["detail"], true);
}

}  // namespace

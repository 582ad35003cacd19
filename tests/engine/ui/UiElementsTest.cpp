// Interface elements as data: fill clamping, the fill method's spelling, layout rectangles and
// button clicks.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {

// Checks single interface components on a bare Engine, with no UiSystem and no frame steps, so
// each result comes from the component itself. Values go in either through setters and public
// members or through the reflected field's read, which takes JSON and a LoadContext. NoContext is
// the context for those reads: it throws FieldError on every lookup, so a field that tried to
// resolve an object or asset would fail its test. Fill and layout cases are parameter tables, and
// the button test counts list runs with a small component.
struct NoContext : LoadContext {
  SceneObject& resolveObject(const std::string& id) override { throw FieldError("no object " + id); }
  std::shared_ptr<Asset> resolveAsset(const std::string& name) override {
    throw FieldError("no asset " + name);
  }
  Engine& engine() override { throw FieldError("no engine"); }
};

struct FillCase {
  float set;
  float expected;
};

class ImageFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(ImageFill, IsClampedToTheUnitRange) {
  Engine e;
  e.log().setConsole(false);
  auto& image = e.createObject("Bar").addComponent<Image>();
  image.setFillAmount(GetParam().set);
  EXPECT_EQ(image.fillAmount(), GetParam().expected);
}

// NaN needs its own case because it fails every ordered comparison: a plain std::clamp would hand
// it back unchanged, while a bar needs a real number, here 0.
INSTANTIATE_TEST_SUITE_P(Amounts, ImageFill,
                         ::testing::Values(FillCase{0.25f, 0.25f}, FillCase{1.0f, 1.0f},
                                           FillCase{1.003f, 1.0f}, FillCase{-0.5f, 0.0f},
                                           FillCase{0.0f, 0.0f},
                                           FillCase{std::numeric_limits<float>::quiet_NaN(), 0.0f}));

TEST(Image, FillAddedPastFullLandsExactlyOnOne) {
  // Bars test "full" with ==, so the clamp must give exactly 1.
  Engine e;
  e.log().setConsole(false);
  auto& image = e.createObject("Bar").addComponent<Image>();
  image.setFillAmount(0.0f);
  int steps = 0;
  // 333 steps of 0.003 reach about 0.999 and the 334th would give 1.002, which the clamp turns
  // into exactly 1. The 1000 limit ends the loop should the fill never compare equal to 1.
  while (image.fillAmount() != 1.0f && steps < 1000) {
    image.setFillAmount(image.fillAmount() + 0.003f);
    ++steps;
  }
  EXPECT_EQ(steps, 334);
}

TEST(Image, SceneFileFillIsClampedWhenTheImageIsCreated) {
  Engine e;
  e.log().setConsole(false);
  Scene& scene = e.createScene("S");
  auto& object = e.createObject(scene, "Bar");
  auto& image = object.addComponent<Image>();
  NoContext ctx;
  // The out-of-range 2.5 goes in through the field, not the setter, before the scene is activated;
  // both checks come after activation.
  image.type().field("fillAmount")->read(image, Json(2.5), ctx);
  e.activateScene(scene);
  EXPECT_EQ(image.fillAmount(), 1.0f);
  EXPECT_EQ(image.type().field("fillAmount")->write(image), Json(1.0));
}

TEST(Image, FillMethodReadsItsNamesAndRejectsOthers) {
  Engine e;
  e.log().setConsole(false);
  auto& image = e.createObject("Spinner").addComponent<Image>();
  const FieldInfo* field = image.type().field("fillMethod");
  ASSERT_NE(field, nullptr);
  NoContext ctx;
  field->read(image, Json("radial"), ctx);
  EXPECT_EQ(image.fillMethod, ImageFillMethod::Radial);
  EXPECT_EQ(field->write(image), Json("radial"));
  // Read after "radial", so that the value has to change back and cannot pass by being left
  // untouched.
  field->read(image, Json("horizontal"), ctx);
  EXPECT_EQ(image.fillMethod, ImageFillMethod::Horizontal);
  try {
    field->read(image, Json("Radial360"), ctx);
    FAIL() << "an unknown fill method was accepted";
  } catch (const FieldError& err) {
    EXPECT_NE(std::string(err.what()).find("\"horizontal\" or \"radial\""), std::string::npos) << err.what();
  }
}

struct RectCase {
  const char* name;
  Vec2 anchorMin, anchorMax, offsetMin, offsetMax;
  UiRect expected;
};

class RectLayout : public ::testing::TestWithParam<RectCase> {};

TEST_P(RectLayout, PlacesCornersAtAnchorsPlusOffsets) {
  Engine e;
  e.log().setConsole(false);
  auto& rect = e.createObject("Panel").addComponent<RectTransform>();
  const RectCase& c = GetParam();
  rect.anchorMin = c.anchorMin;
  rect.anchorMax = c.anchorMax;
  rect.offsetMin = c.offsetMin;
  rect.offsetMax = c.offsetMax;
  // The parent is 400 by 200 with its corner at (100, 50). A corner is parent min + anchor * size
  // + offset: for the centred case x is 100 + 0.5 * 400 - 20 = 280 and y is 50 + 0.5 * 200 - 5 =
  // 145.
  const UiRect parent{{100.0f, 50.0f}, {500.0f, 250.0f}};
  const UiRect r = rect.rectIn(parent);
  EXPECT_EQ(r.min, c.expected.min) << c.name;
  EXPECT_EQ(r.max, c.expected.max) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RectLayout,
    ::testing::Values(
        RectCase{"stretched with margins", {0, 0}, {1, 1}, {10, 10}, {-10, -10}, {{110, 60}, {490, 240}}},
        RectCase{"fixed size at the centre",
                 {0.5f, 0.5f},
                 {0.5f, 0.5f},
                 {-20, -5},
                 {20, 5},
                 {{280, 145}, {320, 155}}},
        RectCase{"top strip", {0, 1}, {1, 1}, {0, -30}, {0, 0}, {{100, 220}, {500, 250}}}),
    [](const auto& param) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so spaces are
      // replaced; the names must also stay unique.
      std::string n = param.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

class Counter : public Component {
 public:
  static constexpr const char* kTypeName = "Counter";
  // Registers bump under the name by which onClick.add looks it up.
  static void describe(TypeBuilder<Counter>& t) { t.op("bump", &Counter::bump); }
  void bump() { ++count; }
  int count = 0;
};

TEST(Button, PointerClickRunsItsListOnlyWhileItCanReceiveClicks) {
  Engine e;
  e.log().setConsole(false);
  auto& target = e.createObject("Target");
  auto& counter = target.addComponent<Counter>();
  auto& buttonObject = e.createObject("Play");
  auto& button = buttonObject.addComponent<Button>();
  ASSERT_TRUE(button.onClick.add(target, "Counter", "bump"));

  // Called through the base class to show that the button's handler is reached by virtual
  // dispatch.
  static_cast<Component&>(button).onPointerClick();
  EXPECT_EQ(counter.count, 1);

  button.interactable = false;
  button.onPointerClick();
  EXPECT_EQ(counter.count, 1);

  button.interactable = true;
  buttonObject.setActive(false);
  button.onPointerClick();
  EXPECT_EQ(counter.count, 1);

  buttonObject.setActive(true);
  button.click();
  EXPECT_EQ(counter.count, 2);
}

}  // namespace
}  // namespace engine

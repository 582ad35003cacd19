// The unsaved-progress notice: drawn only while the store holds unsaved values, with the game's own
// words, as a small pill near the top of the safe area.
#include "app/StoreNotice.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/store/MemoryStore.h"
#include "engine/ui/UiPainter.h"

namespace {

// A store whose saving state the test sets; values live in memory.
class TroubledStore final : public engine::ProgressStore {
 public:
  // Every call except allSaved goes to the memory store, so values behave normally even while the
  // store claims trouble.
  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override {
    return values.getInt(key, fallback);
  }
  void setInt(std::string_view key, std::int32_t value) override { values.setInt(key, value); }
  float getFloat(std::string_view key, float fallback) const override {
    return values.getFloat(key, fallback);
  }
  void setFloat(std::string_view key, float value) override { values.setFloat(key, value); }
  void commit(const engine::ProgressBatch& batch) override { values.commit(batch); }
  bool hasKey(std::string_view key) const override { return values.hasKey(key); }
  std::vector<std::pair<std::string, std::string>> entries() const override { return values.entries(); }
  // Answers from the flag alone, so a test can switch the trouble on without making a write fail.
  bool allSaved() const override { return saved; }

  engine::MemoryStore values;
  bool saved = true;
};

// Records what would be drawn; every character is 10 pixels wide.
class RecordingPainter final : public engine::UiPainter {
 public:
  void shape(const engine::UiShapeDraw& draw) override { shapes.push_back(draw.rect); }
  void text(const engine::UiTextDraw& draw) override {
    // Builds an owned string, so the record does not depend on how long the draw's text lives.
    texts.emplace_back(draw.text);
    textRects.push_back(draw.rect);
  }
  // Width depends only on the number of characters and height only on the size, which keeps the
  // layout independent of a real font.
  engine::Vec2 measure(std::string_view text, float size, bool) override {
    return {10.0f * static_cast<float>(text.size()), size};
  }

  std::vector<engine::UiRect> shapes;
  std::vector<std::string> texts;
  std::vector<engine::UiRect> textRects;
};

TEST(StoreNotice, ShowsOnlyWhileProgressCannotBeSaved) {
  TroubledStore store;
  RecordingPainter painter;
  const engine::Vec2 screen{1080.0f, 2340.0f};
  // The empty rectangle stands in for a safe area here, and the checks below measure against the
  // whole screen.
  app::paintStoreNotice(store, painter, screen, {});
  EXPECT_TRUE(painter.shapes.empty());
  EXPECT_TRUE(painter.texts.empty());

  store.saved = false;
  app::paintStoreNotice(store, painter, screen, {});
  // The first call recorded nothing, so exactly one text and one shape must come from this second
  // call on the same painter.
  ASSERT_EQ(painter.texts.size(), 1u);
  EXPECT_EQ(painter.texts[0], "progress cannot be saved right now");
  ASSERT_EQ(painter.shapes.size(), 1u);
  const engine::UiRect pill = painter.shapes[0];
  EXPECT_NEAR((pill.min.x + pill.max.x) * 0.5f, screen.x * 0.5f, 0.5f) << "centred";
  // The message has 34 characters, which the painter measures as 340 pixels; the pill must be
  // wider than that.
  EXPECT_GT(pill.max.x - pill.min.x, 340.0f) << "wide enough for its text";
  EXPECT_LT(pill.max.y - pill.min.y, screen.y / 20.0f) << "a small band";
  // With a height of 2340 the pill's lower edge must lie above 1989.
  EXPECT_GT(pill.min.y, screen.y * 0.85f) << "near the top (y grows upwards), away from the controls";
}

TEST(StoreNotice, StaysInsideTheSafeAreaOfANotchedPhone) {
  TroubledStore store;
  store.saved = false;
  RecordingPainter painter;
  const engine::Vec2 screen{1080.0f, 2340.0f};
  const engine::ScreenRect safe{0.0f, 100.0f, 1080.0f, 2140.0f};
  app::paintStoreNotice(store, painter, screen, safe);
  ASSERT_EQ(painter.shapes.size(), 1u);
  // The safe area spans y from 100 to 2240, so the top 100 pixels belong to the notch and the
  // pill's upper edge must stay under 2240.
  EXPECT_LT(painter.shapes[0].max.y, safe.y + safe.height) << "below the notch";
}

}  // namespace

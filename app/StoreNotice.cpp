// The unsaved-progress notice. Sizes follow the phone's density, like the ads' overlay: points of a
// screen 360 points wide. It only paints: touches go through it to whatever lies below.
#include "app/StoreNotice.h"

#include <algorithm>

#include "app/ScreenPoints.h"
#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiPainter.h"

namespace app {

namespace {
constexpr float kTextPoints = 12.0f;
constexpr float kHeightPoints = 24.0f;
constexpr float kPaddingPoints = 12.0f;
// Below the screens' top row (a 50-point banner, the gameplay time bar and pause button), so it
// covers none of them.
constexpr float kTopGapPoints = 76.0f;
}  // namespace

engine::UiRect storeNoticeRect(engine::Vec2 screen, engine::ScreenRect safe, float textWidth) {
  const float k = pointScale(screen);
  if (safe.width <= 0.0f || safe.height <= 0.0f) safe = {0.0f, 0.0f, screen.x, screen.y};
  const float width = std::min(safe.width, textWidth + 2.0f * kPaddingPoints * k);
  const float centre = safe.x + safe.width * 0.5f;
  const float top = safe.y + safe.height - kTopGapPoints * k;
  return {{centre - width * 0.5f, top - kHeightPoints * k}, {centre + width * 0.5f, top}};
}

void paintStoreNotice(const engine::ProgressStore& store, engine::UiPainter& painter, engine::Vec2 screen,
                      engine::ScreenRect safe) {
  if (store.allSaved()) return;
  const float k = pointScale(screen);
  const float size = kTextPoints * k;
  const engine::UiRect rect = storeNoticeRect(screen, safe, painter.measure(kStoreNoticeText, size, true).x);
  engine::UiShapeDraw pill;
  pill.shape = engine::UiShape::RoundedRect;
  pill.rect = rect;
  pill.fillRect = rect;
  pill.radius = kHeightPoints * k * 0.5f;
  pill.color = engine::Color(0.55f, 0.12f, 0.1f, 0.88f);
  painter.shape(pill);
  engine::UiTextDraw text;
  text.text = kStoreNoticeText;
  text.rect = rect;
  text.size = size;
  text.color = engine::Color(1.0f);
  text.bold = true;
  text.wrap = false;
  painter.text(text);
}

void installStoreNotice(engine::Renderer& renderer) {
  // The store opens after the renderer is installed, so it is looked up until it is there; then
  // both are kept rather than searched for every frame.
  const engine::ProgressStore* store = nullptr;
  const engine::Screen* device = nullptr;
  renderer.addOverlay(
      [store, device](engine::Engine& e, engine::UiPainter& painter, engine::Vec2 screen) mutable {
        if (!store) {
          store = e.findService<engine::ProgressStore>();
          if (!store) return;
          device = engine::Screen::find(e);
        }
        paintStoreNotice(*store, painter, screen, device ? device->safeArea() : engine::ScreenRect{});
      });
}

}  // namespace app

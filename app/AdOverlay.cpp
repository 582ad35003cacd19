// The ads' look. Sizes follow the phone's density: a 320-point banner spans a third of a
// 1080-pixel-wide screen, as it would on a phone.
#include "app/AdOverlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/ScreenPoints.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiPainter.h"

namespace app {

namespace {
using engine::Color;
using engine::UiRect;
using engine::Vec2;

// One helper serves both shapes: a radius above 0 picks RoundedRect, while 0, the default, gives a
// plain Rect. fillRect gets the same rectangle as the shape itself.
void rect(engine::UiPainter& p, UiRect r, Color c, float radius = 0.0f) {
  engine::UiShapeDraw d;
  d.shape = radius > 0.0f ? engine::UiShape::RoundedRect : engine::UiShape::Rect;
  d.rect = r;
  d.radius = radius;
  d.color = c;
  d.fillRect = r;
  p.shape(d);
}

void text(engine::UiPainter& p, std::string_view s, UiRect r, float size, Color c, bool bold = true) {
  engine::UiTextDraw d;
  d.text = s;
  d.rect = r;
  d.size = size;
  d.color = c;
  d.bold = bold;
  p.text(d);
}

// Text and background share the rectangle that bannerStrip works out, so a change to the layout
// belongs there and not here.
void paintBanner(const engine::AdClient& ads, engine::UiPainter& p, Vec2 screen,
                 const engine::ScreenRect& safe) {
  const float k = pointScale(screen);
  const UiRect strip = bannerStrip(ads, screen, safe);
  rect(p, strip, Color(0.13f, 0.15f, 0.22f, 0.96f));
  text(p, "Ad  \xC2\xB7  Try our other games", strip, 14.0f * k, Color(1.0f, 0.84f, 0.25f, 1.0f));
}

// Here y grows upwards: the title hangs from card.max.y and the countdown stands on card.min.y.
// The order of the calls is the order of the layers: the dark sheet, the card, its texts, and last
// the close button, which overlaps the card's corner.
void paintFullScreen(const engine::AdClient& ads, engine::UiPainter& p, Vec2 screen) {
  const float k = pointScale(screen);
  rect(p, {{0, 0}, screen}, Color(0.05f, 0.06f, 0.1f, 0.92f));
  // The factors 0.92 and 0.78 are repeated in adCloseButton. Change them together, or the button
  // leaves the card's top right corner.
  const UiRect card{{screen.x * 0.08f, screen.y * 0.22f}, {screen.x * 0.92f, screen.y * 0.78f}};
  rect(p, card, Color(0.98f, 0.97f, 0.94f, 1.0f), 18.0f * k);
  const bool rewarded = ads.fullScreenKind() == engine::FullScreenAdKind::Rewarded;
  const Vec2 c = card.center();
  text(p, rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT",
       {{card.min.x, card.max.y - 70 * k}, {card.max.x, card.max.y - 20 * k}}, 22.0f * k,
       Color(0.13f, 0.15f, 0.22f, 1.0f));
  text(p, "Sightline", {{card.min.x, c.y - 30 * k}, {card.max.x, c.y + 40 * k}}, 40.0f * k,
       Color(0.96f, 0.62f, 0.13f, 1.0f));
  // Rounded up, so 4.2 seconds left read as 5, and 0 appears only once no time remains.
  const int left = static_cast<int>(std::ceil(ads.fullScreenRemaining()));
  const std::string line =
      rewarded ? "Reward in " + std::to_string(left) + " s" : "Closes in " + std::to_string(left) + " s";
  text(p, line, {{card.min.x, card.min.y + 20 * k}, {card.max.x, card.min.y + 70 * k}}, 18.0f * k,
       Color(0.35f, 0.37f, 0.45f, 1.0f), false);
  if (ads.closeButtonAvailable()) {
    const UiRect close = adCloseButton(screen);
    engine::UiShapeDraw d;
    d.shape = engine::UiShape::Ellipse;
    d.rect = close;
    d.fillRect = close;
    d.color = Color(0.13f, 0.15f, 0.22f, 1.0f);
    p.shape(d);
    text(p, "X", close, 20.0f * k, Color(1.0f));
  }
}
}  // namespace

// At a scale of 2, in a safe area 1080 pixels wide, a fixed banner of 320 by 50 points becomes 640
// by 100 pixels and starts 220 pixels from the area's left edge. An adaptive one takes all 1080.
UiRect bannerStrip(const engine::AdClient& ads, Vec2 screen, const engine::ScreenRect& safe) {
  const float k = pointScale(screen);
  const auto& size = ads.bannerSize();
  // A screen without a safe area of its own (nothing installed yet) is all safe.
  const engine::ScreenRect area =
      safe.width > 0.0f && safe.height > 0.0f ? safe : engine::ScreenRect{0, 0, screen.x, screen.y};
  const float w = size.adaptive ? area.width : std::min(area.width, static_cast<float>(size.width) * k);
  // A screen at most 400 points high (a phone on its side) gets the short banner of 32 points, as
  // phones' ad views do, so the strip leaves the bottom row of a turned layout clear.
  constexpr float kShortScreenPoints = 400.0f, kShortBannerPoints = 32.0f;
  float points = static_cast<float>(size.height > 0 ? size.height : 50);
  // At a scale of 2, a screen 800 pixels high is exactly 400 points and counts as short: a
  // 50-point banner shrinks to 32 points, or 64 pixels. A banner already lower than that keeps its
  // height.
  if (screen.y / k <= kShortScreenPoints) points = std::min(points, kShortBannerPoints);
  const float h = points * k;
  const float x = area.x + (area.width - w) * 0.5f;
  const bool top = ads.bannerPosition() == engine::BannerPosition::Top;
  const float bottom = top ? area.y + area.height - h : area.y;
  return {{x, bottom}, {x + w, bottom + h}};
}

// The centre lies 0.6 of the radius inside the card's corner on both axes, so the circle sticks
// out by 0.4 of it. At a scale of 2 on a screen 1000 wide, the radius is 44, the centre's x is 920
// - 26.4 = 893.6 and the right edge is 937.6. Painting and touch both use this rectangle.
UiRect adCloseButton(Vec2 screen) {
  const float k = pointScale(screen);
  const float r = 22.0f * k;
  const Vec2 c{screen.x * 0.92f - r * 0.6f, screen.y * 0.78f - r * 0.6f};
  return {{c.x - r, c.y - r}, {c.x + r, c.y + r}};
}

// The banner goes first, so that a full-screen ad showing at the same time covers it.
void paintAds(const engine::AdClient& ads, engine::UiPainter& painter, Vec2 screen,
              const engine::ScreenRect& safeArea) {
  if (ads.bannerShowing()) paintBanner(ads, painter, screen, safeArea);
  if (ads.fullScreenAdShowing()) paintFullScreen(ads, painter, screen);
}

engine::Subscription closeAdsByTouch(engine::Engine& e) {
  auto* ads = e.findService<engine::AdClient>();
  const auto* device = engine::Screen::find(e);
  // Checked before the input is changed: without both services the caller gets an empty
  // subscription and the input stays as it was.
  if (!ads || !device) return {};
  auto& input = engine::Input::of(e);
  input.setLiveWhileHeld(true);
  // The listener keeps plain pointers to the ad client and the screen, so both must outlive the
  // subscription.
  return input.addListener([ads, device](engine::Input& in) {
    if (!ads->fullScreenAdShowing() || !ads->closeButtonAvailable()) return;
    const Vec2 screen(static_cast<float>(device->width()), static_cast<float>(device->height()));
    const UiRect close = adCloseButton(screen);
    for (std::size_t i = 0; i < in.touchCount(); ++i) {
      const engine::Touch& t = in.touch(i);
      // Only a touch that began counts, so a finger sliding onto the button does nothing. The hit
      // area is the button's bounding rectangle, a little more than the painted circle.
      if (t.began && close.contains(t.position)) {
        ads->closeFullScreenAd();
        return;
      }
    }
  });
}

void installAdOverlay(engine::Engine& engine, engine::Renderer& renderer) {
  if (!engine.findService<engine::AdClient>()) return;
  // The overlay captures nothing and looks up the client and the screen again at each call, so it
  // holds no pointer that could go stale.
  renderer.addOverlay([](engine::Engine& e, engine::UiPainter& painter, Vec2 screen) {
    const auto* ads = e.findService<engine::AdClient>();
    if (!ads) return;
    const auto* device = engine::Screen::find(e);
    paintAds(*ads, painter, screen,
             device ? device->safeArea() : engine::ScreenRect{0, 0, screen.x, screen.y});
  });
}

}  // namespace app

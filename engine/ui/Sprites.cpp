// Sprite recipes. Icons are laid out in a unit square centred in the image (x and y in -0.5..0.5,
// y up) and scaled to the image's shorter side; panels and buttons stretch with the image.
#include "engine/ui/Sprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

// Draws named pictures by sending the painter a few plain shapes each. drawSprite() looks the name
// up in a table, wraps the painter, image rectangle and fill settings in an Icon, and hands that
// with the tint to the recipe's paint function. Recipes place shapes either in unit coordinates,
// which Icon turns into pixels, or directly in pixels over the whole image. Shapes are sent from
// back to front, so the order of calls within a recipe matters wherever they overlap.
constexpr float kPi = std::numbers::pi_v<float>;

// Scales the colour channels but leaves alpha alone, so a darker part stays as see-through as the
// tint it came from.
Color shade(const Color& c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}
// Multiplies the alpha already in `c` rather than replacing it, so a faded tint fades the part
// too.
Color withAlpha(const Color& c, float a) {
  return {c.r, c.g, c.b, c.a * a};
}

// Maps unit coordinates to pixels and stamps the image's fill on each shape. It keeps a reference
// to the painter, so it must not outlive it.
class Icon {
 public:
  Icon(UiPainter& painter, const UiRect& rect, ImageFillMethod method, float amount)
      : painter_(painter), image_(rect), method_(method), amount_(amount) {
    const Vec2 size = rect.size();
    // The shorter side is the unit, so icons keep their proportions in a wide or tall image.
    // Button and panel recipes also size corners and edges by it.
    side_ = std::min(size.x, size.y);
    centre_ = rect.center();
  }
  float side() const { return side_; }

  // A shape centred at (x, y) of the unit square, w by h units.
  UiShapeDraw at(UiShape shape, float x, float y, float w, float h, const Color& color, float rotation = 0.0f,
                 float radius = 0.0f) const {
    UiShapeDraw d;
    d.shape = shape;
    // In a 200 by 100 image at the origin the side is 100 and the centre (100, 50), so x = -0.3
    // with w = 0.16 covers pixels 62 to 78.
    const Vec2 c = centre_ + Vec2(x, y) * side_;
    const Vec2 half = Vec2(w, h) * side_ * 0.5f;
    d.rect = {c - half, c + half};
    d.rotation = rotation;
    d.radius = radius * side_;
    d.color = color;
    d.fillMethod = method_;
    d.fillAmount = amount_;
    // The fill is measured against the whole image, not this shape, so all parts of an icon are
    // cut as one picture: half full hides the right half of the icon, not of each part.
    d.fillRect = image_;
    return d;
  }
  void put(UiShape shape, float x, float y, float w, float h, const Color& color, float rotation = 0.0f,
           float radius = 0.0f) const {
    painter_.shape(at(shape, x, y, w, h, color, rotation, radius));
  }
  // The same, stretched over the whole image instead of its square.
  void stretch(UiShape shape, const UiRect& r, const Color& color, float radius) const {
    UiShapeDraw d;
    d.shape = shape;
    d.rect = r;
    d.radius = radius;
    d.color = color;
    d.fillMethod = method_;
    d.fillAmount = amount_;
    d.fillRect = image_;
    painter_.shape(d);
  }
  void draw(const UiShapeDraw& d) const { painter_.shape(d); }
  // A bar from (x0, y0) to (x1, y1), `thickness` units wide with round ends.
  void bar(float x0, float y0, float x1, float y1, float thickness, const Color& color) const {
    const float dx = x1 - x0, dy = y1 - y0;
    const float length = std::sqrt(dx * dx + dy * dy);
    // The ends are rounded about the two given points, so the bar reaches half a thickness past
    // each. From -0.28 to 0.28 at 0.16 thick it is 0.72 long and covers -0.36 to 0.36. The box is
    // built lying flat about the midpoint, then turned to the slope.
    put(UiShape::RoundedRect, (x0 + x1) / 2, (y0 + y1) / 2, length + thickness, thickness, color,
        std::atan2(dy, dx), thickness / 2);
  }
  // Clip to the part of the square right of x / above y (unit coordinates).
  UiRect clipRightOf(float x) const {
    // Only the left edge is meant to cut; the others are pushed one side length beyond the image
    // so they leave the shape alone.
    return {Vec2(centre_.x + x * side_, image_.min.y - side_), image_.max + Vec2(side_)};
  }
  UiRect clipAbove(float y) const {
    return {Vec2(image_.min.x - side_, centre_.y + y * side_), image_.max + Vec2(side_)};
  }

 private:
  UiPainter& painter_;
  UiRect image_;
  ImageFillMethod method_;
  float amount_;
  float side_ = 0.0f;
  Vec2 centre_{0.0f};
};

void speaker(const Icon& i, const Color& c) {
  // The triangle's quarter turn swaps its extents: 0.56 by 0.3 becomes 0.3 wide and 0.56 tall,
  // covering x from -0.3 to 0 and overlapping the box behind it.
  i.put(UiShape::RoundedRect, -0.3f, 0.0f, 0.16f, 0.3f, c, 0.0f, 0.03f);
  i.put(UiShape::Triangle, -0.15f, 0.0f, 0.56f, 0.3f, c, kPi / 2);
}

// What a recipe needs besides the icon frame.
struct Sprite {
  const UiRect& rect;
  const Color& tint;
  float fillAmount;
};

void paintRoundedRect(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const float s = i.side();
  const Color& c = sp.tint;
  i.stretch(UiShape::RoundedRect, rect, c, s * 0.18f);
}

void paintPill(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const float s = i.side();
  const Color& c = sp.tint;
  // A radius of half the shorter side turns the short ends into half circles.
  i.stretch(UiShape::RoundedRect, rect, c, s * 0.5f);
}

void paintButton(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const float s = i.side();
  const Color& c = sp.tint;
  // A raised key: a darker lip below a face, readable as pressable at a glance.
  const float lip = s * 0.09f;
  // The full-size dark shape goes first; the face then starts one lip higher and leaves a strip of
  // it showing below. With a shorter side of 100 the strip is 9 pixels.
  i.stretch(UiShape::RoundedRect, rect, shade(c, 0.72f), s * 0.22f);
  i.stretch(UiShape::RoundedRect, {rect.min + Vec2(0, lip), rect.max}, c, s * 0.22f);
  // A faint white gloss over the upper face. In a 200 by 100 button at the origin it covers x 10
  // to 190 and y 62 to 94.
  i.stretch(UiShape::RoundedRect,
            {rect.min + Vec2(s * 0.1f, rect.size().y * 0.62f), rect.max - Vec2(s * 0.1f, s * 0.06f)},
            withAlpha(Color(1.0f), 0.18f * c.a), s * 0.12f);
}

void paintPanel(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const float s = i.side();
  const Color& c = sp.tint;
  const float r = s * 0.08f;
  const float drop = std::max(2.0f, s * 0.02f);
  // The shadow is shifted down as well as widened: with a side of 200 the drop is 4, so it shows 2
  // pixels on each side and 6 below, and starts 2 below the panel's top. It therefore reaches
  // outside the image rectangle.
  i.stretch(UiShape::RoundedRect,
            {rect.min - Vec2(drop * 0.5f, drop * 1.5f), rect.max + Vec2(drop * 0.5f, -drop * 0.5f)},
            Color(0, 0, 0, 0.22f * c.a), r + drop);
  i.stretch(UiShape::RoundedRect, rect, c, r);
}

void paintCircle(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const Color& c = sp.tint;
  i.stretch(UiShape::Ellipse, rect, c, 0.0f);
}

void paintRing(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const float s = i.side();
  const Color& c = sp.tint;
  i.stretch(UiShape::Ring, rect, c, s * 0.12f);
}

void paintShadow(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const Color& c = sp.tint;
  // Uses only the tint's alpha; its colour is ignored and the ellipse stays black.
  i.stretch(UiShape::Ellipse, rect, withAlpha(Color(0, 0, 0, 1), 0.25f * c.a), 0.0f);
}

void paintCoin(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  const Color gold = c * Color(1.0f, 0.8f, 0.16f, 1.0f);
  const Color rim = c * Color(0.86f, 0.56f, 0.05f, 1.0f);
  i.put(UiShape::Ellipse, 0, 0, 1.0f, 1.0f, rim);
  // Raised by 0.02, so the rim looks thicker below: 0.09 units at the bottom against 0.05 at the
  // top.
  i.put(UiShape::Ellipse, 0, 0.02f, 0.86f, 0.86f, gold);
  i.put(UiShape::Ring, 0, 0.02f, 0.62f, 0.62f, rim, 0, 0.06f);
  i.put(UiShape::RoundedRect, 0, 0.02f, 0.1f, 0.34f, rim, 0, 0.05f);
  i.put(UiShape::Ellipse, -0.2f, 0.24f, 0.16f, 0.1f, withAlpha(Color(1.0f), 0.55f * c.a), 0.7f);
}

void paintLock(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  UiShapeDraw shackle = i.at(UiShape::Ring, 0, 0.12f, 0.48f, 0.6f, c, 0, 0.1f);
  // Keeps only the upper arch of the ring. The two legs carry it down from there, their outer
  // edges at 0.24 matching the ring's half width, and the body, whose top is at 0.08, hides the
  // cut and the leg ends.
  shackle.clip = i.clipAbove(0.0f);
  i.draw(shackle);
  i.put(UiShape::RoundedRect, -0.19f, 0.02f, 0.1f, 0.2f, c);
  i.put(UiShape::RoundedRect, 0.19f, 0.02f, 0.1f, 0.2f, c);
  i.put(UiShape::RoundedRect, 0, -0.18f, 0.72f, 0.52f, c, 0, 0.09f);
  const Color hole = shade(c, 0.35f);
  i.put(UiShape::Ellipse, 0, -0.14f, 0.14f, 0.14f, hole);
  i.put(UiShape::Triangle, 0, -0.25f, 0.14f, 0.18f, hole);
}

void paintPause(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::RoundedRect, -0.16f, 0, 0.2f, 0.66f, c, 0, 0.05f);
  i.put(UiShape::RoundedRect, 0.16f, 0, 0.2f, 0.66f, c, 0, 0.05f);
}

void paintPlay(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::Triangle, 0.05f, 0, 0.7f, 0.62f, c, -kPi / 2);
}

void paintNext(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  // Each triangle is 0.36 wide once turned, covering -0.31 to 0.05 and 0.01 to 0.37, so the two
  // overlap slightly and leave no gap.
  i.put(UiShape::Triangle, -0.13f, 0, 0.6f, 0.36f, c, -kPi / 2);
  i.put(UiShape::Triangle, 0.19f, 0, 0.6f, 0.36f, c, -kPi / 2);
}

void paintBack(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::Triangle, -0.18f, 0, 0.56f, 0.34f, c, kPi / 2);
  i.bar(-0.05f, 0, 0.32f, 0, 0.18f, c);
}

// A chevron pair that mirrors exactly, so the two browsing arrows read as one control.
void chevron(const Icon& i, const Color& c, float d) {
  // `d` is 1 or -1 and flips x only. With 1 the tip is at x = 0.12 and both arms run back to
  // -0.12, so it points right; the arms share the tip's round end.
  i.bar(d * 0.12f, 0, -d * 0.12f, 0.26f, 0.17f, c);
  i.bar(d * 0.12f, 0, -d * 0.12f, -0.26f, 0.17f, c);
}

void paintArrowLeft(const Icon& i, const Sprite& sp) {
  chevron(i, sp.tint, -1.0f);
}

void paintArrowRight(const Icon& i, const Sprite& sp) {
  chevron(i, sp.tint, 1.0f);
}

void paintPlus(const Icon& i, const Sprite& sp) {
  i.bar(-0.28f, 0, 0.28f, 0, 0.16f, sp.tint);
  i.bar(0, -0.28f, 0, 0.28f, 0.16f, sp.tint);
}

void paintMinus(const Icon& i, const Sprite& sp) {
  i.bar(-0.28f, 0, 0.28f, 0, 0.16f, sp.tint);
}

void paintHome(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::Triangle, 0, 0.17f, 0.84f, 0.38f, c);
  i.put(UiShape::Rect, 0, -0.15f, 0.56f, 0.36f, c);
  i.put(UiShape::RoundedRect, 0, -0.2f, 0.16f, 0.26f, shade(c, 0.45f), 0, 0.03f);
}

void paintRestart(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  const float fillAmount = sp.fillAmount;
  UiShapeDraw arc = i.at(UiShape::Ring, 0, 0, 0.66f, 0.66f, c, 0, 0.13f);
  // Replaces the image's own fill method, because the radial cut is what opens the gap in the
  // ring. A full image gives 0.8, leaving a fifth open; an amount of 0.5 passes through. The
  // arrowhead still follows the image's fill.
  arc.fillMethod = ImageFillMethod::Radial;
  arc.fillRect = arc.rect;
  arc.fillAmount = std::min(fillAmount, 0.8f);
  i.draw(arc);
  i.put(UiShape::Triangle, -0.09f, 0.3f, 0.3f, 0.24f, c, -kPi / 2);
}

void paintClose(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.bar(-0.26f, -0.26f, 0.26f, 0.26f, 0.17f, c);
  i.bar(-0.26f, 0.26f, 0.26f, -0.26f, 0.17f, c);
}

void paintCheck(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.bar(-0.3f, 0.02f, -0.08f, -0.22f, 0.17f, c);
  i.bar(-0.08f, -0.22f, 0.32f, 0.26f, 0.17f, c);
}

void paintStar(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  for (int k = 0; k < 5; ++k) {
    const float a = static_cast<float>(k) * 2.0f * kPi / 5.0f;
    // Sine for x and cosine for y start at the top and go clockwise, while positive rotation is
    // counter-clockwise, hence -a to point each tip outward. Point k = 1 is at 72 degrees, centred
    // near (0.23, 0.05).
    i.put(UiShape::Triangle, 0.24f * std::sin(a), 0.24f * std::cos(a) - 0.02f, 0.3f, 0.4f, c, -a);
  }
  // Covers the middle, where the five triangles' bases leave gaps.
  i.put(UiShape::Ellipse, 0, -0.02f, 0.36f, 0.36f, c);
}

void paintGear(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  for (int k = 0; k < 8; ++k) {
    const float a = static_cast<float>(k) * kPi / 4.0f;
    // Teeth reach from 0.25 to 0.47 units out, so their inner ends lie under the ring, whose outer
    // edge is at 0.36.
    i.put(UiShape::RoundedRect, 0.36f * std::sin(a), 0.36f * std::cos(a), 0.18f, 0.22f, c, -a, 0.03f);
  }
  i.put(UiShape::Ring, 0, 0, 0.72f, 0.72f, c, 0, 0.22f);
}

void paintSoundOn(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  speaker(i, c);
  for (float size : {0.42f, 0.74f}) {
    UiShapeDraw wave = i.at(UiShape::Ring, -0.08f, 0, size, size, c, 0, 0.08f);
    // Cuts both rings down to arcs on the speaker's right. Their outer edges are at x = 0.13 and
    // 0.29.
    wave.clip = i.clipRightOf(0.02f);
    i.draw(wave);
  }
}

void paintSoundOff(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  speaker(i, c);
  i.bar(0.1f, -0.16f, 0.38f, 0.16f, 0.1f, c);
  i.bar(0.1f, 0.16f, 0.38f, -0.16f, 0.1f, c);
}

void paintVideo(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::RoundedRect, -0.1f, 0, 0.56f, 0.44f, c, 0, 0.08f);
  // Turned to point left, it covers x from 0.18 to 0.42 and so meets the body's right edge at
  // 0.18.
  i.put(UiShape::Triangle, 0.3f, 0, 0.38f, 0.24f, c, kPi / 2);
  i.put(UiShape::Triangle, -0.08f, 0, 0.22f, 0.2f, shade(c, 0.4f), -kPi / 2);
}

void paintTimer(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  i.put(UiShape::Ring, 0, -0.04f, 0.78f, 0.78f, c, 0, 0.1f);
  i.put(UiShape::RoundedRect, 0, 0.4f, 0.2f, 0.08f, c, 0, 0.03f);
  // Both hands start at (0, -0.04), the centre of the dial; move them together with the ring.
  i.bar(0, -0.04f, 0, 0.18f, 0.08f, c);
  i.bar(0, -0.04f, 0.14f, -0.1f, 0.08f, c);
}

void paintShop(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  UiShapeDraw handle = i.at(UiShape::Ring, 0, 0.14f, 0.36f, 0.44f, c, 0, 0.07f);
  // The handle is cut at 0.1, just under the bag's top edge at 0.13, so the bag drawn next hides
  // the cut.
  handle.clip = i.clipAbove(0.1f);
  i.draw(handle);
  i.put(UiShape::RoundedRect, 0, -0.12f, 0.7f, 0.5f, c, 0, 0.08f);
}

void paintTriangle(const Icon& i, const Sprite& sp) {
  const UiRect& rect = sp.rect;
  const Color& c = sp.tint;
  i.stretch(UiShape::Triangle, rect, c, 0.0f);
}

void paintJoystickBase(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  // A dark well with a light rim reads on light floors and dark walls alike.
  i.put(UiShape::Ellipse, 0, 0, 1.0f, 1.0f, withAlpha(shade(c, 0.1f), 0.28f));
  i.put(UiShape::Ring, 0, 0, 1.0f, 1.0f, withAlpha(c, 0.85f), 0, 0.04f);
  i.put(UiShape::Ring, 0, 0, 0.92f, 0.92f, withAlpha(shade(c, 0.1f), 0.25f), 0, 0.03f);
}

void paintJoystickKnob(const Icon& i, const Sprite& sp) {
  const Color& c = sp.tint;
  // The shadow spills past the unit square, by 0.02 on each side and 0.06 below: 2 and 6 pixels
  // for a 100-pixel knob.
  i.put(UiShape::Ellipse, 0, -0.06f, 1.04f, 1.0f, withAlpha(Color(0, 0, 0, 1), 0.25f * c.a));
  i.put(UiShape::Ellipse, 0, -0.02f, 1.0f, 0.98f, shade(c, 0.72f));
  i.put(UiShape::Ellipse, 0, 0.02f, 0.92f, 0.9f, c);
  i.put(UiShape::Ellipse, -0.12f, 0.18f, 0.34f, 0.22f, withAlpha(Color(1.0f), 0.35f * c.a), 0.5f);
}

struct Recipe {
  std::string_view name;
  void (*paint)(const Icon&, const Sprite&);
};

// Keep the count equal to the rows. Too small does not compile, but too large adds blank rows with
// an empty name and a null function, which a lookup of "" would find and call.
constexpr std::array<Recipe, 31> kRecipes = {{
    {"RoundedRect", &paintRoundedRect},
    {"Pill", &paintPill},
    {"Button", &paintButton},
    {"Panel", &paintPanel},
    {"Circle", &paintCircle},
    {"Ring", &paintRing},
    {"Coin", &paintCoin},
    {"Lock", &paintLock},
    {"Pause", &paintPause},
    {"Play", &paintPlay},
    {"Next", &paintNext},
    {"Back", &paintBack},
    {"Home", &paintHome},
    {"Restart", &paintRestart},
    {"Close", &paintClose},
    {"Check", &paintCheck},
    {"Star", &paintStar},
    {"Gear", &paintGear},
    {"SoundOn", &paintSoundOn},
    {"SoundOff", &paintSoundOff},
    {"Video", &paintVideo},
    {"Timer", &paintTimer},
    {"Shop", &paintShop},
    {"Triangle", &paintTriangle},
    {"JoystickBase", &paintJoystickBase},
    {"JoystickKnob", &paintJoystickKnob},
    {"Shadow", &paintShadow},
    {"ArrowLeft", &paintArrowLeft},
    {"ArrowRight", &paintArrowRight},
    {"Plus", &paintPlus},
    {"Minus", &paintMinus},
}};

// Built from the recipes at compile time, so a new row shows up in spriteNames() by itself. Its
// static storage keeps the returned span valid for the whole run.
constexpr auto kNames = [] {
  std::array<std::string_view, kRecipes.size()> names{};
  for (std::size_t k = 0; k < kRecipes.size(); ++k) names[k] = kRecipes[k].name;
  return names;
}();

}  // namespace

std::span<const std::string_view> spriteNames() {
  return kNames;
}

bool drawSprite(UiPainter& painter, std::string_view name, const UiRect& rect, const Color& tint,
                ImageFillMethod fillMethod, float fillAmount) {
  // An exact, case-sensitive match; the first row wins if a name is repeated.
  const auto it =
      std::find_if(kRecipes.begin(), kRecipes.end(), [&](const Recipe& r) { return r.name == name; });
  if (it == kRecipes.end()) return false;
  it->paint(Icon(painter, rect, fillMethod, fillAmount), Sprite{rect, tint, fillAmount});
  return true;
}

}  // namespace engine

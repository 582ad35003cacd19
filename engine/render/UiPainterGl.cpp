// Interface drawing. Shapes are quads one pixel larger than the shape; the fragment shader
// measures each pixel's signed distance to the shape's edge, which gives clean anti-aliased
// rounded corners, circles and rings at any size without textures.
#include "engine/render/UiPainterGl.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace engine {

namespace {

// The attribute locations must match the attr() calls in the constructor. Positions arrive in
// screen pixels with y upwards: on a 1080 wide target x = 0 maps to -1, 540 to 0 and 1080 to 1.
// The flat outputs hold one value across a whole quad, which works because quad() writes them
// identically into all four corners.
constexpr const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aLocal;
layout(location = 2) in vec2 aHalf;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aShape;
layout(location = 6) in vec4 aFill;
layout(location = 7) in vec4 aClip;
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUV;
out vec4 vColor;
flat out vec2 vHalf;
flat out vec4 vShape;
flat out vec4 vFill;
flat out vec4 vClip;
void main() {
  vLocal = aLocal;
  vHalf = aHalf;
  vUV = aUV;
  vColor = aColor;
  vShape = aShape;
  vFill = aFill;
  vClip = aClip;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Distances are negative inside a shape, so coverage is 0.5 on the edge and reaches 1 half a pixel
// inside. Kind 3 is a band of thickness r running inwards from the outline; kind 5 covers what
// lies outside a circle of radius r set into the bottom left corner. Clip and fill use screen
// pixels and ignore rotation: a fill rectangle from x = 100 to 300 at amount 0.25 ends at 150.
constexpr const char* kFragment = R"(#version 300 es
precision highp float;
in vec2 vLocal;
in vec2 vUV;
in vec4 vColor;
flat in vec2 vHalf;
flat in vec4 vShape;
flat in vec4 vFill;
flat in vec4 vClip;
uniform sampler2D uAtlas;
out vec4 fragColor;

float box(vec2 p, vec2 h, float r) {
  vec2 q = abs(p) - h + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float ellipse(vec2 p, vec2 h) {
  return (length(p / max(h, vec2(0.001))) - 1.0) * min(h.x, h.y);
}
float triangle(vec2 p, vec2 h) {
  vec2 a = vec2(-h.x, -h.y);
  vec2 b = vec2(h.x, -h.y);
  vec2 nl = normalize(vec2(-2.0 * h.y, h.x));
  vec2 nr = normalize(vec2(2.0 * h.y, h.x));
  return max(-(p.y + h.y), max(dot(p - a, nl), dot(p - b, nr)));
}

void main() {
  vec2 frag = gl_FragCoord.xy;
  if (vClip.z > vClip.x && (frag.x < vClip.x || frag.x > vClip.z || frag.y < vClip.y || frag.y > vClip.w)) discard;
  int kind = int(vShape.x + 0.5);
  float r = vShape.y;
  float d = 0.0;
  float alpha = 1.0;
  if (kind == 0) d = box(vLocal, vHalf, 0.0);
  else if (kind == 1) d = box(vLocal, vHalf, min(r, min(vHalf.x, vHalf.y)));
  else if (kind == 2) d = ellipse(vLocal, vHalf);
  else if (kind == 3) d = abs(ellipse(vLocal, vHalf) + r * 0.5) - r * 0.5;
  else if (kind == 4) d = triangle(vLocal, vHalf);
  else if (kind == 5) d = r - length(vLocal + vHalf - vec2(r));
  if (kind == 10) alpha = texture(uAtlas, vUV).r;
  else alpha = clamp(0.5 - d, 0.0, 1.0);

  float amount = vShape.w;
  if (amount < 0.9999) {
    if (vShape.z < 0.5) {
      float edge = vFill.x + (vFill.z - vFill.x) * amount;
      alpha *= clamp(edge - frag.x + 0.5, 0.0, 1.0);
    } else {
      // Clockwise from the top, like a clock hand.
      vec2 v = frag - 0.5 * (vFill.xy + vFill.zw);
      float angle = atan(v.x, v.y);
      if (angle < 0.0) angle += 6.2831853;
      alpha *= clamp((amount * 6.2831853 - angle) * max(length(v), 1.0) + 0.5, 0.0, 1.0);
    }
  }
  if (alpha <= 0.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * alpha);
}
)";

// Reads one UTF-8 code point and moves `i` past it; malformed bytes read as '?'.
char32_t nextCodepoint(std::string_view s, std::size_t& i) {
  // The caller guarantees i < s.size(). At least this byte is consumed, so loops over the text end
  // even on malformed input.
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0) return U'?';
  // Keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three further
  // bytes. For C3 A9, 0xC3 gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    // The offending byte is not consumed, so the next call reads it as the start of a character.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'?';
    c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return c;
}

}  // namespace

UiPainterGl::UiPainterGl() : program_("interface shader", kVertex, kFragment) {
  font_ = std::make_unique<FontAtlas>();
  uScreen_ = program_.uniform("uScreen");
  uAtlas_ = program_.uniform("uAtlas");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  // The vertex array records the index buffer binding and, for each attribute, the array buffer
  // bound at that moment. Both buffers must therefore be bound after it and before attr() runs.
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  const auto stride = static_cast<GLsizei>(sizeof(Vertex));
  auto attr = [&](GLuint index, GLint count, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));  // NOLINT: GL buffer offset
  };
  // Each call reads neighbouring floats starting at the named field, so the order inside Vertex
  // matters: four floats from kind become aShape's kind, radius, fill method and amount.
  attr(0, 2, offsetof(Vertex, x));
  attr(1, 2, offsetof(Vertex, lx));
  attr(2, 2, offsetof(Vertex, hx));
  attr(3, 2, offsetof(Vertex, u));
  attr(4, 4, offsetof(Vertex, r));
  attr(5, 4, offsetof(Vertex, kind));
  attr(6, 4, offsetof(Vertex, fx0));
  attr(7, 4, offsetof(Vertex, cx0));
  glBindVertexArray(0);
}

// The context that made these names must still be current here.
UiPainterGl::~UiPainterGl() {
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
}

void UiPainterGl::begin(int width, int height) {
  // At least 1 because the vertex shader divides by this size.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  vertices_.clear();
  font_->beginFrame();
}

// Appends exactly four vertices, counterclockwise from the bottom left; end() counts quads and
// builds indices on that basis. Only the position is rotated. The local coordinates stay
// unrotated, so the shader measures distances as if the shape were upright.
void UiPainterGl::quad(const UiShapeDraw& d, float kind, Vec2 uvMin, Vec2 uvMax) {
  const Vec2 centre = d.rect.center();
  const Vec2 half = glm::max(d.rect.size() * 0.5f, Vec2(0.0f));
  // One pixel of room around shapes for their soft edge; glyph bitmaps already have theirs.
  const Vec2 extent = kind == 10.0f ? half : half + Vec2(1.0f);
  const float c = std::cos(d.rotation), s = std::sin(d.rotation);
  const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int k = 0; k < 4; ++k) {
    // A 100 x 40 shape has half size (50, 20) and corners at (±51, ±21); hx and hy keep the true
    // size, so the extra pixel lies outside the edge.
    const Vec2 local = corners[k] * extent;
    const Vec2 p = centre + Vec2(local.x * c - local.y * s, local.x * s + local.y * c);
    Vertex v{};
    v.x = p.x;
    v.y = p.y;
    v.lx = local.x;
    v.ly = local.y;
    v.hx = half.x;
    v.hy = half.y;
    // Glyph rows are stored top first: the top corners take the smaller v.
    v.u = corners[k].x < 0 ? uvMin.x : uvMax.x;
    v.v = corners[k].y > 0 ? uvMin.y : uvMax.y;
    v.r = d.color.r;
    v.g = d.color.g;
    v.b = d.color.b;
    v.a = d.color.a;
    v.kind = kind;
    v.radius = d.radius;
    v.fillMethod = d.fillMethod == ImageFillMethod::Radial ? 1.0f : 0.0f;
    v.fillAmount = std::clamp(d.fillAmount, 0.0f, 1.0f);
    // A separate fill rectangle lets a shape be filled by its place within a larger area; without
    // a width the shape's own rectangle serves.
    const UiRect& f = d.fillRect.size().x > 0.0f ? d.fillRect : d.rect;
    v.fx0 = f.min.x;
    v.fy0 = f.min.y;
    v.fx1 = f.max.x;
    v.fy1 = f.max.y;
    v.cx0 = d.clip.min.x;
    v.cy0 = d.clip.min.y;
    v.cx1 = d.clip.max.x;
    v.cy1 = d.clip.max.y;
    vertices_.push_back(v);
  }
}

// The enum's numeric value is the kind the fragment shader branches on, so both must change
// together. The value 10 is taken by glyphs.
void UiPainterGl::shape(const UiShapeDraw& draw) {
  if (draw.color.a <= 0.0f || draw.fillAmount <= 0.0f) return;
  quad(draw, static_cast<float>(draw.shape), Vec2(0.0f), Vec2(0.0f));
}

// Treats the text as one line, without wrapping. Rounding the size as text() does keeps both on
// the same glyph advances.
Vec2 UiPainterGl::measure(std::string_view text, float size, bool bold) {
  const int px = std::max(1, static_cast<int>(std::lround(size)));
  float width = 0.0f;
  for (std::size_t i = 0; i < text.size();) width += font_->glyph(nextCodepoint(text, i), px, bold).advance;
  return {width, font_->lineSkip(px, bold)};
}

// Fills lines_ with byte ranges and widths, replacing the previous layout. With 10 pixel glyphs
// and a width of 40, "aa bbb" overflows at the second b, giving "aa" (20 wide) and then "bbb"
// (30).
void UiPainterGl::layoutLines(std::string_view text, float width, int px, bool bold, bool wrap) {
  lines_.clear();
  std::size_t lineStart = 0, i = 0;
  float lineWidth = 0.0f;
  std::size_t lastBreak = std::string_view::npos;
  float widthAtBreak = 0.0f;
  while (i < text.size()) {
    const std::size_t at = i;
    const char32_t c = nextCodepoint(text, i);
    if (c == U'\n') {
      lines_.push_back({lineStart, at, lineWidth});
      lineStart = i;
      lineWidth = 0.0f;
      lastBreak = std::string_view::npos;
      continue;
    }
    const float advance = font_->glyph(c, px, bold).advance;
    if (c == U' ') {
      // The width is taken before the space is added, so a space at a break does not shift centred
      // or right-aligned lines.
      lastBreak = at;
      widthAtBreak = lineWidth;
    }
    // A word with no space before it on its line runs past the width instead of being split.
    if (wrap && lineWidth + advance > width && lastBreak != std::string_view::npos && c != U' ') {
      // Break at the last space: the word that did not fit starts the next line.
      lines_.push_back({lineStart, lastBreak, widthAtBreak});
      lineStart = lastBreak + 1;
      // Steps back to measure the moved word again. Forgetting the break afterwards ensures that
      // the same space cannot be chosen twice.
      i = lineStart;
      lineWidth = 0.0f;
      lastBreak = std::string_view::npos;
      continue;
    }
    lineWidth += advance;
  }
  // Runs even when nothing follows the last newline, so a trailing newline yields an empty last
  // line.
  lines_.push_back({lineStart, text.size(), lineWidth});
}

void UiPainterGl::text(const UiTextDraw& draw) {
  if (draw.text.empty() || draw.color.a <= 0.0f) return;
  const int px = std::max(1, static_cast<int>(std::lround(draw.size)));
  layoutLines(draw.text, draw.rect.size().x, px, draw.bold, draw.wrap);
  const float skip = font_->lineSkip(px, draw.bold);
  const float block = skip * static_cast<float>(lines_.size());
  const int vertical = verticalOf(draw.alignment), horizontal = horizontalOf(draw.alignment);
  // y grows upwards, so lines are placed from the top down. Two lines of 20 in a rectangle from y
  // = 0 to 100 start at 100, 70 or 40 for top, middle and bottom.
  float top = vertical == 0   ? draw.rect.max.y
              : vertical == 1 ? draw.rect.center().y + block * 0.5f
                              : draw.rect.min.y + block;
  UiShapeDraw glyphDraw;
  glyphDraw.color = draw.color;
  for (const Line& line : lines_) {
    float x = horizontal == 0   ? draw.rect.min.x
              : horizontal == 1 ? draw.rect.center().x - line.width * 0.5f
                                : draw.rect.max.x - line.width;
    // Starting on whole pixels keeps glyph bitmaps from being smeared across neighbouring pixels.
    x = std::round(x);
    const float lineTop = std::round(top);
    for (std::size_t i = line.begin; i < line.end;) {
      const FontAtlas::Glyph& g = font_->glyph(nextCodepoint(draw.text, i), px, draw.bold);
      // Glyphs without a bitmap add no quad but still advance the pen.
      if (g.size.x > 0.0f) {
        glyphDraw.rect = {Vec2(x, lineTop - g.size.y), Vec2(x + g.size.x, lineTop)};
        quad(glyphDraw, 10.0f, g.uvMin, g.uvMax);
      }
      x += g.advance;
    }
    top -= skip;
  }
}

void UiPainterGl::end() {
  if (vertices_.empty()) return;
  const std::size_t quads = vertices_.size() / 4;
  // At least doubling keeps rebuilds rare: with 100 quads indexed, a frame of 101 builds indices
  // for 200.
  if (quads > quadsIndexed_) {
    // The index pattern never changes; it only grows with the busiest frame.
    quadsIndexed_ = std::max(quads, quadsIndexed_ * 2);
    indices_.clear();
    for (std::size_t q = 0; q < quadsIndexed_; ++q) {
      // Two triangles share the diagonal from corner 0 to corner 2; quad 1 gives 4, 5, 6 and 4, 6,
      // 7.
      const auto b = static_cast<std::uint32_t>(q * 4);
      indices_.insert(indices_.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices_.size() * sizeof(std::uint32_t)),
                 indices_.data(), GL_STATIC_DRAW);
  }
  font_->upload();
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const std::size_t bytes = vertices_.size() * sizeof(Vertex);
  // Reallocates with half as much again to spare, so slightly busier frames reuse the storage.
  if (bytes > vboBytes_) {
    vboBytes_ = bytes + bytes / 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
  program_.use();
  glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, font_->texture());
  glUniform1i(uAtlas_, 0);
  // With no depth test, paint order decides what is on top. These two states stay off afterwards,
  // so later 3D drawing must enable what it needs.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5 =
  // 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Draws this frame's quads only; the index buffer may hold more.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quads * 6), GL_UNSIGNED_INT, nullptr);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
  vertices_.clear();
}

}  // namespace engine

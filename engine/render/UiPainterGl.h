// The interface painter on GL ES 3: every shape and glyph of a frame goes into one vertex
// buffer and is drawn with one shader that computes the shapes' edges per pixel.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/render/FontAtlas.h"
#include "engine/render/GlProgram.h"
#include "engine/ui/UiPainter.h"

namespace engine {

class UiPainterGl final : public UiPainter {
 public:
  // Throws RenderError when the font is missing or the shader does not build.
  UiPainterGl();
  ~UiPainterGl() override;

  // Starts a frame for a target of this size in pixels.
  void begin(int width, int height);
  void shape(const UiShapeDraw& draw) override;
  void text(const UiTextDraw& draw) override;
  Vec2 measure(std::string_view text, float size, bool bold) override;
  // Draws what was painted since begin(), blended over the target.
  void end();

 private:
  struct Vertex {
    float x, y;        // screen pixels
    float lx, ly;      // position in the shape's own frame, from its centre
    float hx, hy;      // half size of the shape
    float u, v;        // glyph texture coordinates
    float r, g, b, a;  // colour
    float kind, radius, fillMethod, fillAmount;
    float fx0, fy0, fx1, fy1;  // fill rectangle
    float cx0, cy0, cx1, cy1;  // clip rectangle (empty: none)
  };
  void quad(const UiShapeDraw& d, float kind, Vec2 uvMin, Vec2 uvMax);
  void layoutLines(std::string_view text, float width, int px, bool bold, bool wrap);

  GlProgram program_;
  GLint uScreen_ = -1, uAtlas_ = -1;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0;
  std::size_t vboBytes_ = 0, quadsIndexed_ = 0;
  std::unique_ptr<FontAtlas> font_;
  std::vector<Vertex> vertices_;
  std::vector<std::uint32_t> indices_;
  struct Line {
    std::size_t begin, end;
    float width;
  };
  std::vector<Line> lines_;
  int width_ = 1, height_ = 1;
};

}  // namespace engine

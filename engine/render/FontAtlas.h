// Glyphs of the interface font (DejaVu Sans, regular and bold, from the system's fonts) rendered
// by SDL_ttf on first use into one GPU texture of coverage values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/core/Math.h"

struct _TTF_Font;

namespace engine {

class FontAtlas {
 public:
  struct Glyph {
    Vec2 uvMin{0.0f}, uvMax{0.0f};
    Vec2 size{0.0f};  // pixels; the bitmap's top is the line's top
    float advance = 0.0f;
  };

  // Where the fonts are looked up: $SIGHTLINE_FONT_DIR, else Debian's fonts-dejavu-core folder.
  static std::filesystem::path fontDirectory();
  // Opens both faces; throws RenderError naming the missing file and the package that has it.
  FontAtlas();
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // The glyph at this pixel size, rendered now if it is new.
  const Glyph& glyph(char32_t codepoint, int pixelSize, bool bold);
  // Distance between baselines, and the font's height, at this size.
  float lineSkip(int pixelSize, bool bold);
  GLuint texture() const { return texture_; }
  // Sends rows rendered since the last upload to the GPU.
  void upload();
  // A full atlas starts over at the next frame.
  void beginFrame();

 private:
  _TTF_Font* face(int pixelSize, bool bold);

  static constexpr int kSize = 2048;
  _TTF_Font* regular_ = nullptr;
  _TTF_Font* bold_ = nullptr;
  GLuint texture_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::unordered_map<std::uint64_t, Glyph> glyphs_;
  int penX_ = 1, penY_ = 1, rowHeight_ = 0;
  int dirtyTop_ = kSize, dirtyBottom_ = 0;
  bool full_ = false;
  Glyph empty_;
};

}  // namespace engine

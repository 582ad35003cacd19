// Glyph rendering and packing: shelves, left to right, top to bottom.
#include "engine/render/FontAtlas.h"

#include <cstdlib>

#include <SDL.h>
#include <SDL_ttf.h>

#include "engine/render/Window.h"

namespace engine {

// Rasterises glyphs on demand into a CPU copy of a single-channel atlas and sends changed rows to
// a GL texture. The constructor opens both faces and needs a current GL context. In a frame,
// beginFrame comes first, glyph calls fill pixels_ and widen the dirty row range, and upload must
// follow them before drawing so the texture holds the new coverage. When a glyph no longer fits,
// full_ stops further packing until the next beginFrame empties everything.
std::filesystem::path FontAtlas::fontDirectory() {
  if (const char* dir = std::getenv("SIGHTLINE_FONT_DIR"); dir && *dir) return dir;
  return "/usr/share/fonts/truetype/dejavu";
}

FontAtlas::FontAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {
  if (!TTF_WasInit() && TTF_Init() != 0)
    throw RenderError(std::string("font library init: ") + TTF_GetError());
  const auto dir = fontDirectory();
  auto open = [&](const char* file) {
    const auto path = dir / file;
    if (!std::filesystem::is_regular_file(path))
      throw RenderError(
          "font " + path.string() +
          " not found: install Debian's fonts-dejavu-core, or set SIGHTLINE_FONT_DIR to a folder "
          "holding DejaVuSans.ttf and DejaVuSans-Bold.ttf");
    TTF_Font* f = TTF_OpenFont(path.string().c_str(), 32);
    if (!f) throw RenderError("font " + path.string() + ": " + TTF_GetError());
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    return f;
  };
  regular_ = open("DejaVuSans.ttf");
  try {
    // A constructor that throws never reaches the destructor, so the regular face must be closed
    // here if the bold one fails to open.
    bold_ = open("DejaVuSans-Bold.ttf");
  } catch (...) {
    TTF_CloseFont(regular_);
    throw;
  }
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // 1x1 white at the corner: shapes sample it, so one shader and one texture serve both.
  pixels_[0] = 255;
  // The white texel was written after glTexImage2D copied the pixels, so row 0 is marked dirty for
  // the first upload to carry it.
  dirtyTop_ = 0;
  dirtyBottom_ = 1;
}

FontAtlas::~FontAtlas() {
  if (texture_) glDeleteTextures(1, &texture_);
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
}

// The size is state of the shared font object, so every measurement or rendering must go through
// here first; a face left at another caller's size would give wrong metrics.
_TTF_Font* FontAtlas::face(int pixelSize, bool bold) {
  TTF_Font* f = bold ? bold_ : regular_;
  TTF_SetFontSize(f, pixelSize);
  return f;
}

float FontAtlas::lineSkip(int pixelSize, bool bold) {
  return static_cast<float>(TTF_FontLineSkip(face(std::max(pixelSize, 1), bold)));
}

// Clearing the map ends the life of every Glyph reference handed out earlier. The whole texture is
// marked dirty so erased pixels reach the GPU too, and the pen restarts at (1, 1) to keep clear of
// the white texel.
void FontAtlas::beginFrame() {
  if (!full_) return;
  glyphs_.clear();
  std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
  pixels_[0] = 255;
  penX_ = penY_ = 1;
  rowHeight_ = 0;
  dirtyTop_ = 0;
  dirtyBottom_ = kSize;
  full_ = false;
}

const FontAtlas::Glyph& FontAtlas::glyph(char32_t codepoint, int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 1, 400);
  // Size is at most 400 and so fits between the 24 codepoint bits and the bold bit at 40. Bold 'A'
  // (0x41) at 16 pixels gives 0x10010000041.
  const std::uint64_t key = (static_cast<std::uint64_t>(bold) << 40) |
                            (static_cast<std::uint64_t>(pixelSize) << 24) |
                            static_cast<std::uint64_t>(codepoint & 0xFFFFFF);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  // Glyphs already cached are still served from a full atlas; new ones get the empty glyph with
  // zero advance and are not cached, so they are tried again after the reset.
  if (full_) return empty_;
  TTF_Font* f = face(pixelSize, bold);
  Glyph g;
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(f, static_cast<Uint32>(codepoint), &minx, &maxx, &miny, &maxy, &advance) == 0)
    g.advance = static_cast<float>(advance);
  if (codepoint != U' ') {
    SDL_Surface* s =
        TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(codepoint), SDL_Color{255, 255, 255, 255});
    if (s) {
      SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(s);
      if (argb) {
        const int w = argb->w, h = argb->h;
        // One spare pixel separates neighbours so linear filtering does not blend them. With w =
        // 30, a pen at 2017 still fits (2048), while 2018 gives 2049 and starts a new shelf below
        // the tallest glyph of this one.
        if (penX_ + w + 1 > kSize) {
          penX_ = 1;
          penY_ += rowHeight_ + 1;
          rowHeight_ = 0;
        }
        if (penY_ + h + 1 > kSize) {
          full_ = true;
          SDL_FreeSurface(argb);
          return empty_;
        }
        SDL_LockSurface(argb);
        for (int y = 0; y < h; ++y) {
          // Rows are stepped by pitch, in bytes, because a surface row may be padded beyond its
          // width.
          const auto* row = reinterpret_cast<const std::uint32_t*>(
              static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::ptrdiff_t>(y) * argb->pitch);
          std::uint8_t* out =
              &pixels_[static_cast<std::size_t>(penY_ + y) * kSize + static_cast<std::size_t>(penX_)];
          // Coverage is the alpha channel, the top byte of an ARGB8888 pixel.
          for (int x = 0; x < w; ++x) out[x] = static_cast<std::uint8_t>(row[x] >> 24);
        }
        SDL_UnlockSurface(argb);
        const float inv = 1.0f / static_cast<float>(kSize);
        g.uvMin = Vec2(static_cast<float>(penX_), static_cast<float>(penY_)) * inv;
        g.uvMax = Vec2(static_cast<float>(penX_ + w), static_cast<float>(penY_ + h)) * inv;
        g.size = Vec2(static_cast<float>(w), static_cast<float>(h));
        dirtyTop_ = std::min(dirtyTop_, penY_);
        dirtyBottom_ = std::max(dirtyBottom_, penY_ + h);
        penX_ += w + 1;
        rowHeight_ = std::max(rowHeight_, h);
        SDL_FreeSurface(argb);
      }
    }
  }
  // Spaces and glyphs that gave no bitmap are cached too, with zero size and whatever advance was
  // measured, so they are not rendered again.
  return glyphs_.emplace(key, g).first->second;
}

void FontAtlas::upload() {
  if (dirtyBottom_ <= dirtyTop_) return;
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, dirtyTop_, kSize, dirtyBottom_ - dirtyTop_, GL_RED, GL_UNSIGNED_BYTE,
                  &pixels_[static_cast<std::size_t>(dirtyTop_) * kSize]);
  // Top above bottom means nothing is dirty, and lets the next glyph's min and max set the range
  // directly.
  dirtyTop_ = kSize;
  dirtyBottom_ = 0;
}

}  // namespace engine

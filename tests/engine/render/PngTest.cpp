// The PNG writer: pictures read back byte for byte, flat pictures shrink, bad targets are
// reported with the file name.
#include "engine/render/Png.h"

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "PngReader.h"
#include "engine/render/Window.h"

namespace engine::test {
namespace {

// Encodes generated pictures and reads them back with the test decoder, then checks compressed
// sizes and the errors of writePng. picture() fills RGBA bytes either with noise, alpha included,
// or with two flat halves over a vertical gradient. The fixed seed gives each run the same bytes.
// The gradient divides by at least 1, so a picture one row high does not divide by zero.
std::vector<std::uint8_t> picture(int w, int h, bool noisy) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
      if (noisy) {
        for (int c = 0; c < 4; ++c) p[c] = static_cast<std::uint8_t>(rng());
      } else {
        // Flat bands with a gradient and an edge, like a frame of the game.
        p[0] = static_cast<std::uint8_t>(x < w / 2 ? 230 : 40);
        p[1] = static_cast<std::uint8_t>(y * 255 / std::max(h - 1, 1));
        p[2] = 90;
        p[3] = 255;
      }
    }
  return rgba;
}

struct PngCase {
  int width, height;
  bool noisy;
};

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
  const auto [w, h, noisy] = GetParam();
  const auto rgba = picture(w, h, noisy);
  const Picture back = decodePng(encodePng(rgba, w, h));
  EXPECT_EQ(back.width, w);
  EXPECT_EQ(back.height, h);
  EXPECT_EQ(back.rgba, rgba);
}

// 1 x 1 is the smallest picture; the 300 x 200 noise is 240000 bytes, more than the 65535 one
// stored block can hold.
INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(PngCase{1, 1, false}, PngCase{3, 2, true}, PngCase{64, 48, false},
                                           PngCase{300, 200, true}, PngCase{540, 400, false}));

TEST(PngTest, FlatPicturesCompressWell) {
  const auto rgba = picture(540, 1170, false);
  // The pixels take 2527200 bytes, so the file must stay under 126360.
  EXPECT_LT(encodePng(rgba, 540, 1170).size(), rgba.size() / 20);
}

TEST(PngTest, LongRunsUseMatchesAcrossTheWholeWindow) {
  std::vector<std::uint8_t> zeros(100000, 0);
  const auto z = zlibCompress(zeros);
  // A match covers at most 258 bytes, so at least 388 are needed; at 13 bits each, with fixed
  // codes and a distance of 1, that is about 631 bytes.
  EXPECT_LT(z.size(), 1000u);
  std::vector<std::uint8_t> packed(z.begin(), z.end());
  EXPECT_EQ(Inflater(packed).run(), zeros);
}

TEST(PngTest, UnwritableFileIsReportedWithItsName) {
  const auto rgba = picture(4, 4, false);
  try {
    writePng("/nonexistent-dir/shot.png", rgba, 4, 4);
    FAIL() << "no error";
  } catch (const RenderError& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/shot.png"), std::string::npos) << e.what();
  }
  // 5 x 4 pixels need 80 bytes and the picture has 64.
  EXPECT_THROW(writePng("x.png", rgba, 5, 4), RenderError);
}

}  // namespace
}  // namespace engine::test

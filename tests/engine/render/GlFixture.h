// Shared by the rendering tests: an engine with an offscreen renderer of a given size. Tests
// skip, saying why, when this machine cannot make a GL ES 3.0 context.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace engine::test {

inline constexpr double kFrame = 1.0 / 60.0;

// A renderer drawing offscreen, or the reason there is none.
struct OffscreenRenderer {
  std::unique_ptr<Window> window;
  std::string error;

  static OffscreenRenderer open(int width, int height) {
    OffscreenRenderer r;
    try {
      WindowOptions options;
      options.headless = true;
      options.width = width;
      options.height = height;
      r.window = Window::open(options);
    } catch (const RenderError& e) {
      r.error = e.what();
    }
    return r;
  }
};

class GlTest : public ::testing::Test {
 protected:
  // Installs an offscreen renderer of this size, or skips the test.
  Renderer* installRenderer(int width = 160, int height = 240) {
    OffscreenRenderer r = OffscreenRenderer::open(width, height);
    if (!r.window) return nullptr;
    renderer_ = &engine_.emplaceService<Renderer>(std::move(r.window));
    engine_.setDrawing(true);
    return renderer_;
  }
  void SetUp() override { engine_.log().setConsole(false); }

  Engine engine_;
  Renderer* renderer_ = nullptr;
};

// GTEST_SKIP returns from the calling function, so it must be expanded in the test body.
#define SIGHTLINE_REQUIRE_GL(...)                                                          \
  do {                                                                                     \
    if (!installRenderer(__VA_ARGS__)) {                                                   \
      GTEST_SKIP() << "no OpenGL ES 3.0 context: " << OffscreenRenderer::open(8, 8).error; \
    }                                                                                      \
  } while (0)

}  // namespace engine::test

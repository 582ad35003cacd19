// Shared by the rendering tests: an engine with an offscreen renderer of a given size. Tests
// skip, saying why, when this machine cannot make a GL ES 3.0 context; under CI=true they fail
// instead, so a CI machine without GL cannot pass the picture tests untested.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace engine::test {

inline constexpr double kFrame = 1.0 / 60.0;

// Keeps the GL driver's libraries mapped until the process ends. Mesa unloads them at exit
// and leaves behind blocks its globals held, which the leak checker (run after that) reports
// without a name to suppress them by. Pinned, those globals still hold them when it looks.
inline void pinGlDriver() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void*) {
        const char* name = info->dlpi_name;
        if (name && *name &&
            (std::strstr(name, "_dri.so") || std::strstr(name, "EGL_mesa") || std::strstr(name, "libLLVM")))
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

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
      pinGlDriver();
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

// CI runs with CI=true and must have GL; anywhere else a missing context only skips.
inline bool glRequired() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

// GTEST_SKIP and FAIL return from the calling function, so they must be expanded in the test body.
#define SIGHTLINE_GL_MISSING(reason)                                                \
  do {                                                                              \
    if (::engine::test::glRequired()) {                                             \
      FAIL() << "no OpenGL ES 3.0 context, and CI=true requires one: " << (reason); \
    } else {                                                                        \
      GTEST_SKIP() << "no OpenGL ES 3.0 context: " << (reason);                     \
    }                                                                               \
  } while (0)

#define SIGHTLINE_REQUIRE_GL(...)                                                \
  do {                                                                           \
    if (!installRenderer(__VA_ARGS__)) {                                         \
      SIGHTLINE_GL_MISSING(::engine::test::OffscreenRenderer::open(8, 8).error); \
    }                                                                            \
  } while (0)

}  // namespace engine::test

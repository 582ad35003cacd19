// The game in a browser tab. The page turns its query string into the command line, the browser
// drives the frames (one per animation frame), and the data folder lives in IndexedDB.
#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string_view>

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include "app/RunOptions.h"
#include "app/Session.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/Screen.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/store/ProgressStore.h"
#include "web/src/WebStorage.h"

extern "C" void sightline_keep_sdl_helpers();

namespace {

// The insets of env(safe-area-inset-*) in CSS pixels, measured by the page.
EM_JS(double, sightline_safe_inset, (int side), {
  const insets = Module.sightlineSafeArea ? Module.sightlineSafeArea() : null;
  return insets ? insets[side] : 0;
});

// The run could not start (a bad page option, a broken asset): the page shows why.
EM_JS(void, sightline_start_failed, (int code), {
  if (Module.sightlineStartFailed) Module.sightlineStartFailed(code);
});

EM_JS(void, sightline_first_frame, (), {
  if (Module.sightlineFirstFrame) Module.sightlineFirstFrame();
});

struct WebGame {
  app::RunOptions options;
  app::Session session;
  std::unique_ptr<engine::SdlInput> input;
  // The window's events reach `input` while this lives; it goes first, before `input`.
  engine::Subscription windowEvents;
  std::unique_ptr<web::WebStorage> storage;
  std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
  bool fixedStep = false;
  std::uint64_t frame = 0;
  int cssWidth = 0, cssHeight = 0;
  double ratio = 0.0;
  // The game's own work per frame (not the wait for the display), for the benchmark.
  double workSeconds = 0.0;
  double tickSeconds = 0.0;  // of which the game's own step (update and scene drawing), without present()
  std::uint64_t workFrames = 0;
};

std::unique_ptr<WebGame> game;

// The canvas follows the page's size and pixel ratio; the safe area follows the page's insets.
void fitCanvas(WebGame& g) {
  double w = 0, h = 0;
  emscripten_get_element_css_size("#canvas", &w, &h);
  const int cw = std::max(1, static_cast<int>(w)), ch = std::max(1, static_cast<int>(h));
  const double ratio = emscripten_get_device_pixel_ratio();
  auto& window = g.session.renderer->window();
  const bool changed = cw != g.cssWidth || ch != g.cssHeight || ratio != g.ratio;
  if (changed) {
    g.cssWidth = cw;
    g.cssHeight = ch;
    g.ratio = ratio;
    SDL_SetWindowSize(window.sdlWindow(), cw, ch);
  }
  if (auto* screen = engine::Screen::find(g.session.runtime->engine())) {
    const float sx = static_cast<float>(window.pixelWidth()) / static_cast<float>(cw);
    const float sy = static_cast<float>(window.pixelHeight()) / static_cast<float>(ch);
    const float top = static_cast<float>(sightline_safe_inset(0)) * sy;
    const float right = static_cast<float>(sightline_safe_inset(1)) * sx;
    const float bottom = static_cast<float>(sightline_safe_inset(2)) * sy;
    const float left = static_cast<float>(sightline_safe_inset(3)) * sx;
    if (changed || top > 0 || right > 0 || bottom > 0 || left > 0) {
      screen->setPixelSize(window.pixelWidth(), window.pixelHeight());
      const float pw = static_cast<float>(window.pixelWidth()), ph = static_cast<float>(window.pixelHeight());
      screen->setSafeArea(
          {left, bottom, std::max(0.0f, pw - left - right), std::max(0.0f, ph - top - bottom)});
    }
    if (changed)
      g.input->setSurfaceSize(
          {static_cast<float>(cw), static_cast<float>(ch)},
          {static_cast<float>(window.pixelWidth()), static_cast<float>(window.pixelHeight())});
  }
}

void frame(void*) {
  WebGame& g = *game;
  engine::Renderer& renderer = *g.session.renderer;
  fitCanvas(g);
  renderer.window().pollEvents();
  const auto now = std::chrono::steady_clock::now();
  // A tab in the background gets no frames; its first frame back must not be one long step.
  const double measured = std::min(0.25, std::chrono::duration<double>(now - g.last).count());
  g.last = now;
  ++g.frame;
  // The same frame steps as the desktop's loops: the script's input and platform changes first.
  app::feedFrame(g.session, g.frame);
  app::tick(g.session, app::startFrame(g.session, g.frame, g.fixedStep ? g.options.dt : measured));
  app::endFrame(g.session, g.frame);
  g.tickSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count();
  renderer.present();
  g.workSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - now).count();
  ++g.workFrames;
  g.storage->syncIfChanged();
  if (g.frame == 1) sightline_first_frame();
  // A page asked for a number of frames (tests compare a frame with the desktop's): hold there.
  if (g.options.frames && g.frame >= g.options.frames) emscripten_cancel_main_loop();
}

}  // namespace

namespace {
// The scene object at a path such as "Canvas/CompleteDialog" (its root's name first), or null.
engine::SceneObject* objectAt(std::string_view path) {
  if (!game) return nullptr;
  const std::size_t slash = path.find('/');
  engine::SceneObject* root = game->session.runtime->engine().activeScene().findRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  return root->findDescendant(path.substr(slash + 1));
}
}  // namespace

// What the page and its tests may ask of the running game.
extern "C" {
EMSCRIPTEN_KEEPALIVE double sightline_frame() {
  return game ? static_cast<double>(game->frame) : 0.0;
}
EMSCRIPTEN_KEEPALIVE const char* sightline_scene() {
  static std::string name;
  name = game ? game->session.runtime->engine().activeScene().name() : "";
  return name.c_str();
}
// The mean work time of the frames since the last call, in milliseconds; with `step`, only the
// game's own step in them (no buffer swap). Either call starts the next count.
double frameMs(bool step) {
  if (!game || game->workFrames == 0) return 0.0;
  const double seconds = step ? game->tickSeconds : game->workSeconds;
  const double ms = 1000.0 * seconds / static_cast<double>(game->workFrames);
  game->workSeconds = 0.0;
  game->tickSeconds = 0.0;
  game->workFrames = 0;
  return ms;
}
EMSCRIPTEN_KEEPALIVE double sightline_frame_work_ms() {
  return frameMs(false);
}
EMSCRIPTEN_KEEPALIVE double sightline_frame_step_ms() {
  return frameMs(true);
}
// The screen's safe area in pixels, origin at the bottom left: x, y, width, height for 0..3.
EMSCRIPTEN_KEEPALIVE double sightline_safe_area(int part) {
  auto* screen = game ? engine::Screen::find(game->session.runtime->engine()) : nullptr;
  if (!screen) return -1.0;
  const engine::ScreenRect r = screen->safeArea();
  const float parts[] = {r.x, r.y, r.width, r.height};
  return part >= 0 && part < 4 ? static_cast<double>(parts[part]) : -1.0;
}
// How far the heap has grown (its top), in bytes.
EMSCRIPTEN_KEEPALIVE double sightline_heap_top() {
  return static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0)));
}
// Drawing off keeps the game running without its pictures (to time the update alone).
EMSCRIPTEN_KEEPALIVE void sightline_set_drawing(int on) {
  if (game) game->session.runtime->engine().setDrawing(on != 0);
}
// 1 when the object at the path is active in the hierarchy, 0 when not, -1 when there is none.
EMSCRIPTEN_KEEPALIVE int sightline_object_active(const char* path) {
  const engine::SceneObject* o = objectAt(path);
  return o ? (o->activeInHierarchy() ? 1 : 0) : -1;
}
// World position of the object at the path, axis 0..2 (x, y, z); NaN when there is none.
EMSCRIPTEN_KEEPALIVE double sightline_object_position(const char* path, int axis) {
  engine::SceneObject* o = objectAt(path);
  if (!o || axis < 0 || axis > 2) return std::nan("");
  return static_cast<double>(o->transform().position()[axis]);
}
EMSCRIPTEN_KEEPALIVE int sightline_store_int(const char* key, int fallback) {
  if (!game) return fallback;
  auto* store = game->session.runtime->engine().findService<engine::ProgressStore>();
  return store ? store->getInt(key, fallback) : fallback;
}
}

int main(int argc, char** argv) {
  sightline_keep_sdl_helpers();
  auto parsed = app::parseCommandLine(argc, argv);
  if (auto* usage = std::get_if<app::UsageError>(&parsed)) {
    std::cerr << usage->message << std::endl;
    sightline_start_failed(usage->exitCode);
    return usage->exitCode;
  }
  auto g = std::make_unique<WebGame>();
  g->options = std::get<app::RunOptions>(parsed);
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--dt") g->fixedStep = true;
  g->storage = std::make_unique<web::WebStorage>(g->options.dataDir.value_or("/data"));

  auto started = app::startSession(g->options, argv[0], app::Display::Window);
  if (auto* code = std::get_if<int>(&started)) {
    std::cerr.flush();
    sightline_start_failed(*code);
    return *code;
  }
  g->session = std::move(std::get<app::Session>(started));
  engine::Engine& e = g->session.runtime->engine();
  engine::Renderer& renderer = *g->session.renderer;

  g->input = std::make_unique<engine::SdlInput>(engine::Input::of(e));
  g->input->followWindow(renderer.window().sdlWindow());
  g->windowEvents = renderer.window().addEventListener(
      [input = g->input.get()](const SDL_Event& event) { input->handle(event); });
  if (auto* audio = e.findService<engine::AudioSystem>()) {
    try {
      audio->setBackend(engine::SdlAudioBackend::open());
    } catch (const std::exception& err) {
      e.log().warning(std::string("no sound: ") + err.what());
    }
  }
  e.setDrawing(true);
  game = std::move(g);
  // The browser calls frame() once per display refresh; main returns and the page lives on.
  emscripten_set_main_loop_arg(frame, nullptr, 0, false);
  return 0;
}

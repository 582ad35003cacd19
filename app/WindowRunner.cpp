// The windowed loop. Frame times come from the clock; drawing waits for the display's refresh.
#include "app/WindowRunner.h"

#include <chrono>
#include <iostream>

#include <SDL.h>

#include "app/HeadlessRunner.h"
#include "app/Session.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/AppServices.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace app {

namespace {
constexpr const char* kFallbackPicture = "sightline-frame.png";
constexpr std::uint64_t kFallbackFrames = 600;

int runWithoutDisplay(const RunOptions& options, const std::string& executable) {
  std::cout << "sightline: no display here, so the game runs headless and writes " << kFallbackPicture
            << '\n';
  RunOptions headless = options;
  headless.headless = true;
  if (!headless.frames) headless.frames = kFallbackFrames;
  if (headless.screenshots.empty()) headless.screenshots.push_back({headless.frames, kFallbackPicture});
  return runHeadless(headless, executable);
}
}  // namespace

int runWindowed(const RunOptions& options, const std::string& executable) {
  if (!engine::Window::displayAvailable()) return runWithoutDisplay(options, executable);
  auto started = startSession(options, executable, Display::Window);
  if (auto* code = std::get_if<int>(&started)) return *code;
  Session& session = std::get<Session>(started);
  engine::Engine& e = session.runtime->engine();
  engine::Renderer& renderer = *session.renderer;

  engine::SdlInput sdlInput(engine::Input::of(e));
  sdlInput.followWindow(renderer.window().sdlWindow());
  // Dropped before `sdlInput` goes, so the window never calls into a dead input backend.
  const engine::Subscription windowEvents =
      renderer.window().addEventListener([&](const SDL_Event& event) { sdlInput.handle(event); });
  if (auto* audio = e.findService<engine::AudioSystem>()) {
    try {
      audio->setBackend(engine::SdlAudioBackend::open());
    } catch (const std::exception& err) {
      e.log().warning(std::string("no sound: ") + err.what());
    }
  }
  auto* app = e.findService<engine::AppServices>();
  e.setDrawing(true);

  using Clock = std::chrono::steady_clock;
  auto last = Clock::now();
  std::uint64_t frame = 0;
  while (renderer.window().pollEvents() && !(app && app->quitRequested())) {
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    ++frame;
    if (session.script) session.script->feed(frame, engine::Input::of(e));
    tick(session, dt);
    for (const auto& s : options.screenshots)
      if (s.frame == frame) renderer.saveScreenshot(s.file);
    renderer.present();
    if (options.frames && frame >= options.frames) break;
  }
  return 0;
}

}  // namespace app

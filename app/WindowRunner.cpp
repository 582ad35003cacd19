// The windowed loop. Frame times come from the clock; drawing waits for the display's refresh.
#include "app/WindowRunner.h"

#include <chrono>
#include <iostream>

#include <SDL.h>
#include <nlohmann/json.hpp>

#include "app/HeadlessRunner.h"
#include "app/Session.h"
#include "app/StopSignal.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/AppServices.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneManager.h"

namespace app {

namespace {
constexpr const char* kFallbackPicture = "sightline-frame.png";
constexpr std::uint64_t kFallbackFrames = 600;

int runWithoutDisplay(const RunOptions& options, const std::string& executable) {
  RunOptions headless = options;
  headless.headless = true;
  if (!headless.frames) headless.frames = kFallbackFrames;
  for (const auto* list : {&headless.screenshots, &headless.dumps})
    for (const auto& f : *list)
      if (f.frame > headless.frames) {
        std::cerr << "sightline: no display here, so the game runs " << headless.frames
                  << " frames headless, and frame " << f.frame << " (" << f.file.string()
                  << ") lies past the end; pass --frames\n";
        return 2;
      }
  std::cout << "sightline: no display here, so the game runs headless and writes " << kFallbackPicture
            << '\n';
  if (headless.screenshots.empty()) headless.screenshots.push_back({headless.frames, kFallbackPicture});
  return runHeadless(headless, executable);
}
// Wraps a long message into lines of about `width` characters at spaces.
std::string wrap(const std::string& text, std::size_t width) {
  std::string out, line;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  return out + line;
}

// Replaces the game with a screen that says which scene failed and why, so a broken file is seen
// at once instead of the game sitting on the last scene as if frozen.
void showLoadError(engine::Engine& e, const engine::SceneManager& scenes) {
  using Json = nlohmann::json;
  const std::string message = "This scene could not be loaded:\n\"" + scenes.loadFailureScene() + "\"\n\n" +
                              wrap(scenes.loadFailure(), 34) + "\n\nClose the window and mend the file.";
  const auto rect = [](Json anchorMin, Json anchorMax, Json offsetMin, Json offsetMax) {
    return Json{{"type", "RectTransform"},
                {"anchorMin", anchorMin},
                {"anchorMax", anchorMax},
                {"offsetMin", offsetMin},
                {"offsetMax", offsetMax}};
  };
  Json scene = {
      {"name", "Error"},
      {"objects",
       Json::array({Json{
           {"name", "Canvas"},
           {"components",
            Json::array({Json{{"type", "Canvas"}, {"designSize", {1080, 1920}}, {"order", 1000}}})},
           {"children",
            Json::array({Json{{"name", "Backdrop"},
                              {"components",
                               Json::array({rect({0, 0}, {1, 1}, {0, 0}, {0, 0}),
                                            Json{{"type", "Image"}, {"color", {0.16, 0.02, 0.03, 1}}}})}},
                         Json{{"name", "Message"},
                              {"components", Json::array({rect({0, 0}, {1, 1}, {60, 200}, {-60, -200}),
                                                          Json{{"type", "Text"},
                                                               {"text", message},
                                                               {"fontSize", 38},
                                                               {"color", {1, 0.9, 0.85, 1}}}})}}})}}})}};
  e.log().error("showing the load error: " + scenes.loadFailure());
  engine::SceneManager::of(e).loadFromString(scene.dump(), "error screen");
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
  auto& scenes = engine::SceneManager::of(e);
  bool errorShown = false;
  int failures = 0;
  while (renderer.window().pollEvents() && !(app && app->quitRequested())) {
    if (const int signal = stopSignal()) {
      std::cerr << "sightline: stopped by " << stopSignalName(signal) << " after " << frame << " frames\n";
      return 128 + signal;
    }
    const auto now = Clock::now();
    const double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    ++frame;
    if (session.script) {
      session.script->feedPlatform(frame, e);
      session.script->feed(frame, engine::Input::of(e));
    }
    tick(session, dt);
    if (!errorShown && !scenes.loadFailure().empty()) {
      std::cerr << "sightline: frame " << frame << ": scene \"" << scenes.loadFailureScene()
                << "\" could not be loaded: " << scenes.loadFailure() << '\n';
      try {
        showLoadError(e, scenes);
      } catch (const std::exception& err) {
        std::cerr << "sightline: cannot show the error screen: " << err.what() << '\n';
        return 3;
      }
      errorShown = true;
      tick(session, dt);  // draw the error screen in this frame already
    }
    for (const auto& s : options.screenshots) {
      if (s.frame != frame) continue;
      try {
        renderer.saveScreenshot(s.file);
        std::cout << "sightline: frame " << s.frame << " written to " << s.file.string() << '\n';
      } catch (const std::exception& err) {
        std::cerr << "sightline: --screenshot " << s.frame << ":" << s.file.string() << ": " << err.what()
                  << '\n';
        ++failures;
      }
    }
    renderer.present();
    if (options.frames && frame >= options.frames) break;
  }
  if (errorShown) return 3;
  return failures ? 1 : 0;
}

}  // namespace app

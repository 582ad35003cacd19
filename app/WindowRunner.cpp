// The windowed loop. Frame times come from the clock; drawing waits for the display's refresh.
#include "app/WindowRunner.h"

#include <algorithm>
#include <chrono>
#include <ctime>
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
#include "engine/ui/UiPainter.h"

namespace app {

namespace {
// The picture that stands in for the window when no screenshot was asked for; a relative name, so
// it lands in the working directory.
constexpr const char* kFallbackPicture = "sightline-frame.png";
// Used when the frame count is 0, which means not given. Without it a headless run of the game
// would have no end to take the picture at.
constexpr std::uint64_t kFallbackFrames = 600;

// Works on a copy of the options, because the frame count and the screenshot list may be filled in
// before runHeadless gets them. A replay skips both defaults and the range check.
int runWithoutDisplay(const RunOptions& options, const std::string& executable) {
  RunOptions headless = options;
  headless.headless = true;
  if (options.replayFile) {
    // A replay runs its recording's frames, with or without a display.
    std::cout << "sightline: no display here, so the replay runs headless\n";
    return runHeadless(headless, executable);
  }
  if (!headless.frames) headless.frames = kFallbackFrames;
  // Requests are checked before anything runs, since a frame past the end would never come up.
  // With no --frames, a dump at frame 700 is refused because 700 > 600; one at frame 600 is still
  // in range.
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
  // Taken at the last frame, so the frame count must have its final value by here.
  if (headless.screenshots.empty()) headless.screenshots.push_back({headless.frames, kFallbackPicture});
  return runHeadless(headless, executable);
}
// Wraps a long message into lines of about `width` characters at spaces.
std::string wrap(const std::string& text, std::size_t width) {
  // Words are packed greedily. With width 5, "ab cd ef" gives "ab cd" (2 + 1 + 2 = 5 fits), then
  // "ef". A word longer than the width is never split and gets a line to itself. Sizes are bytes,
  // so text outside ASCII wraps earlier than its visible length suggests.
  std::string out, line;
  std::size_t start = 0;
  // The `<=` lets an empty text through once; `start = end + 1` then moves past the size and ends
  // the loop.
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
  // The backdrop and the message both stretch over the canvas; the offsets inset the message by 60
  // at the sides and 200 at top and bottom, leaving 960 by 1520 of the 1080 by 1920 design.
  // Json::array is spelled out because braces around a single value can be read by nlohmann::json
  // as the value itself instead of a list of one.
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
  // The scene goes in as text, through the scene manager's own loader. An exception from here is
  // caught by runWindowed, which then exits with 3.
  engine::SceneManager::of(e).loadFromString(scene.dump(), "error screen");
}
// F5: a copy of the play so far, closed, under a name of its own in the data directory's "replays"
// folder, for a bug report. Says where it went in the log, on the console and on screen.
class ReplaySaver {
 public:
  static constexpr double kNoticeSeconds = 4.0;

  // The overlay keeps `this`, so the saver must stay at its address for as long as the renderer
  // draws overlays. It paints nothing until save() has set a notice, and stops once the time in
  // shownUntil_ has passed.
  ReplaySaver(Session& session, engine::Renderer& renderer) : session_(session) {
    renderer.addOverlay([this](engine::Engine& e, engine::UiPainter& painter, engine::Vec2 screen) {
      if (notice_.empty() || e.time().realtimeSinceStartup() > shownUntil_) return;
      paint(painter, screen);
    });
  }

  // Runs inside the window's event listener. Without a recorder it only logs the reason; the
  // on-screen notice is set only after a copy was attempted, whether that worked or not.
  void save() {
    engine::Engine& e = session_.runtime->engine();
    if (!session_.recorder) {
      e.log().info(session_.replay() ? "F5: a replay is playing; there is no new play to save"
                                     : "F5: this play is not recorded");
      return;
    }
    const auto folder = session_.dataDir / "replays";
    std::error_code ec;
    // The error_code overload keeps a folder that cannot be created from throwing out of the event
    // listener.
    std::filesystem::create_directories(folder, ec);
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // UTC keeps file names in time order across clock changes, and gmtime_r fills our own struct
    // rather than a shared static one.
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path file = folder / ("play-" + std::string(stamp) + ".json");
    // The stamp has a resolution of one second, so a second save within it gets "-2", the next
    // "-3". If exists() itself fails it returns false, which ends the search instead of looping
    // on.
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
      file = folder / ("play-" + std::string(stamp) + "-" + std::to_string(n) + ".json");
    const std::string error = session_.recorder->saveCopy(file);
    if (!error.empty()) {
      e.log().error("F5: the replay could not be saved: " + error);
      notice_ = "the replay could not be saved";
    } else {
      e.log().info("replay saved to " + file.string());
      std::cout << "sightline: replay saved to " << file.string() << std::endl;
      notice_ = "replay saved: " + file.filename().string();
    }
    shownUntil_ = e.time().realtimeSinceStartup() + kNoticeSeconds;
  }

 private:
  // Sizes scale with the screen's width: at 1080 pixels k is 3, so the text is 36 pixels and the
  // pill 72 high, from 360 to 432. The radius is half the height, which makes the ends full half
  // circles. The width adds 12 points of padding per side and is capped at the screen's.
  void paint(engine::UiPainter& painter, engine::Vec2 screen) const {
    const float k = screen.x / 360.0f;  // points of a phone 360 points wide
    const float size = 12.0f * k;
    const float width = std::min(screen.x, painter.measure(notice_, size, true).x + 24.0f * k);
    const float bottom = 120.0f * k;
    engine::UiShapeDraw pill;
    pill.shape = engine::UiShape::RoundedRect;
    pill.rect = {{(screen.x - width) * 0.5f, bottom}, {(screen.x + width) * 0.5f, bottom + 24.0f * k}};
    pill.fillRect = pill.rect;
    pill.radius = 12.0f * k;
    pill.color = engine::Color(0.1f, 0.12f, 0.16f, 0.9f);
    painter.shape(pill);
    engine::UiTextDraw text;
    text.text = notice_;
    text.rect = pill.rect;
    text.size = size;
    text.color = engine::Color(1.0f);
    text.bold = true;
    text.wrap = false;
    painter.text(text);
  }

  Session& session_;
  std::string notice_;
  double shownUntil_ = 0.0;
};
}  // namespace

int runWindowed(const RunOptions& options, const std::string& executable) {
  // Tested before the session starts, because the session is asked for a window.
  if (!engine::Window::displayAvailable()) return runWithoutDisplay(options, executable);
  auto started = startSession(options, executable, Display::Window, /*keepLastPlay=*/true);
  // `started` holds either an exit code or the session itself. The references below point into it,
  // so it must outlive them.
  if (auto* code = std::get_if<int>(&started)) return *code;
  Session& session = std::get<Session>(started);
  engine::Engine& e = session.runtime->engine();
  engine::Renderer& renderer = *session.renderer;

  engine::SdlInput sdlInput(engine::Input::of(e));
  sdlInput.followWindow(renderer.window().sdlWindow());
  // Declared before the event subscription, whose listener calls it; locals go in reverse order,
  // so the listener is dropped first.
  ReplaySaver saver(session, renderer);
  // Dropped before `sdlInput` goes, so the window never calls into a dead input backend. A replay
  // plays its recording's input only; F5 belongs to the app, not the game.
  const engine::Subscription windowEvents = renderer.window().addEventListener([&](const SDL_Event& event) {
    // Ignoring key repeats makes a held F5 save one copy, not a new file per repeat event.
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F5 && !event.key.repeat) {
      saver.save();
      return;
    }
    // During a replay, window events still reach the input backend; keys, pointer and other events
    // are dropped so they cannot alter the recorded play.
    const bool input = event.type != SDL_WINDOWEVENT;
    if (!session.replay() || !input) sdlInput.handle(event);
  });
  if (auto* audio = e.findService<engine::AudioSystem>()) {
    try {
      // A machine without a sound device must still run the game, so a failure here is only a
      // warning.
      audio->setBackend(engine::SdlAudioBackend::open());
    } catch (const std::exception& err) {
      e.log().warning(std::string("no sound: ") + err.what());
    }
  }
  auto* app = e.findService<engine::AppServices>();
  e.setDrawing(true);

  using Clock = std::chrono::steady_clock;
  // Read after the session has started, so loading time does not end up in the first frame's time
  // step.
  auto last = Clock::now();
  std::uint64_t frame = 0;
  auto& scenes = engine::SceneManager::of(e);
  bool errorShown = false;
  int failures = 0;
  // A failed write is counted and the run goes on; the count turns the final exit code into 1.
  auto dumpsAt = [&](std::uint64_t f) {
    for (const auto& d : options.dumps)
      if (d.frame == f && !writeDump(e, d.file)) {
        std::cerr << "sightline: --dump " << d.frame << ":" << d.file.string() << ": cannot write the file\n";
        ++failures;
      }
  };
  // Frame 0 is the state before the first tick; the loop numbers its frames from 1.
  dumpsAt(0);
  // A replay ends with its recording (or at --frames).
  const std::uint64_t lastFrame =
      session.replay() && !options.frames ? session.replay()->frames() : options.frames;
  while (renderer.window().pollEvents() && !(app && app->quitRequested())) {
    // 128 plus the signal number is the shell's convention: SIGINT, number 2, gives 130.
    if (const int signal = stopSignal()) {
      std::cerr << "sightline: stopped by " << stopSignalName(signal) << " after " << frame << " frames\n";
      return 128 + signal;
    }
    // Needed for a recording of 0 frames: the check at the loop's end reads a lastFrame of 0 as no
    // limit, so this one has to stop it before a frame runs.
    if (session.replay() && frame >= lastFrame) break;
    const auto now = Clock::now();
    const double clock = std::chrono::duration<double>(now - last).count();
    last = now;
    ++frame;
    feedFrame(session, frame);
    // The measured time is only an input; the engine must be ticked with the step that startFrame
    // returns.
    const double dt = startFrame(session, frame, clock);
    tick(session, dt);
    // errorShown makes this happen once and also decides the exit code.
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
      // The engine ticks twice under the same frame number here, so a screenshot or dump of this
      // frame already shows the error screen.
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
    dumpsAt(frame);
    // A nonzero code ends the run at once, before the frame is presented.
    if (const int code = endFrame(session, frame)) return code;
    renderer.present();
    if (lastFrame && frame >= lastFrame) break;
  }
  finishSession(session);
  // A scene that failed to load outranks failed screenshots and dumps, which give 1.
  if (errorShown) return 3;
  return failures ? 1 : 0;
}

}  // namespace app

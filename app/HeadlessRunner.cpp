// The headless loop: fixed frame time, scripted input, dumps and pictures at chosen frames.
// Summary lines go to stdout; log lines to stderr (unless --quiet) and to --log.
#include "app/HeadlessRunner.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "app/RandomInput.h"
#include "app/Session.h"
#include "app/StopSignal.h"
#include "engine/input/Input.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/DataDirectory.h"

namespace app {

namespace {

// `--events`: the analytics event log of the data directory, one event a line.
int printEventLog(const RunOptions& options) {
  const auto file =
      (options.dataDir ? *options.dataDir : engine::defaultDataDirectory()) / engine::kEventLogFileName;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    std::cout << "sightline: no events recorded yet (" << file.string() << ")\n";
    return 0;
  }
  try {
    for (const auto& event : engine::AnalyticsClient::readEventLog(file))
      std::cout << engine::AnalyticsClient::formatEvent(event) << '\n';
  } catch (const std::exception& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }
  return 0;
}

bool wantsPicture(const RunOptions& options, std::uint64_t frame) {
  return std::any_of(options.screenshots.begin(), options.screenshots.end(),
                     [&](const FrameFile& s) { return s.frame == frame; });
}
}  // namespace

int runHeadless(const RunOptions& options, const std::string& executable) {
  if (options.events) return printEventLog(options);
  auto started =
      startSession(options, executable, options.screenshots.empty() ? Display::None : Display::Offscreen);
  if (auto* code = std::get_if<int>(&started)) return *code;
  Session& session = std::get<Session>(started);
  engine::Engine& e = session.runtime->engine();

  const std::uint64_t frames = options.frames     ? options.frames
                               : session.replay() ? session.replay()->frames()
                                                  : kDefaultHeadlessFrames;
  auto* scenes = engine::SceneManager::find(e);
  int failures = 0;
  std::vector<bool> pictureWritten(options.screenshots.size(), false);
  engine::DumpOptions dumpOptions;
  dumpOptions.meshArrays = options.dumpMeshArrays;
  auto outputsAt = [&](std::uint64_t frame) {
    for (const auto& d : options.dumps)
      if (d.frame == frame && !writeDump(e, d.file, dumpOptions)) {
        std::cerr << "sightline: --dump " << d.frame << ":" << d.file.string() << ": cannot write the file\n";
        ++failures;
      }
    for (std::size_t i = 0; i < options.screenshots.size(); ++i) {
      const FrameFile& s = options.screenshots[i];
      if (s.frame != frame || !session.renderer) continue;
      try {
        session.renderer->saveScreenshot(s.file);
        pictureWritten[i] = true;
      } catch (const std::exception& err) {
        std::cerr << "sightline: --screenshot " << s.frame << ":" << s.file.string() << ": " << err.what()
                  << '\n';
        ++failures;
      }
    }
  };
  std::optional<RandomInput> random;
  if (options.randomInput) random.emplace(*options.randomInput, frames);
  outputsAt(0);
  std::uint64_t ran = 0;
  for (std::uint64_t f = 1; f <= frames; ++f) {
    if (const int signal = stopSignal()) {
      std::cerr << "sightline: stopped by " << stopSignalName(signal) << " after " << ran << " frames\n";
      return 128 + signal;
    }
    feedFrame(session, f);
    if (random) random->feed(f, e);
    const double dt = startFrame(session, f, options.dt);
    // A headless run draws only the frames it takes pictures of.
    e.setDrawing(session.renderer && wantsPicture(options, f));
    tick(session, dt);
    ran = f;
    // A scene that cannot be loaded would leave the game on the old one, as if nothing happened.
    if (scenes && !scenes->loadFailure().empty()) {
      std::cerr << "sightline: frame " << f << ": scene \"" << scenes->loadFailureScene()
                << "\" could not be loaded: " << scenes->loadFailure() << '\n';
      return 3;
    }
    outputsAt(f);
    // The dumps of a diverging frame are written first: they show how it went astray.
    if (const int code = endFrame(session, f)) return code;
  }
  finishSession(session);

  std::cout << "sightline: ran " << frames << " frames (" << e.time().unscaledTime()
            << " s) headless; scene \"" << e.activeScene().name() << "\", " << e.allObjects().size()
            << " objects, time scale " << e.time().timeScale() << "\n";
  for (std::size_t i = 0; i < options.screenshots.size(); ++i)
    if (pictureWritten[i])
      std::cout << "sightline: frame " << options.screenshots[i].frame << " written to "
                << options.screenshots[i].file.string() << '\n';
  return failures ? 1 : 0;
}

}  // namespace app

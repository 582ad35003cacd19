// The headless loop. Summary lines go to stdout; log lines to stderr (unless --quiet) and --log.
#include "app/HeadlessRunner.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/InputScript.h"
#include "app/Runtime.h"
#include "engine/input/Input.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/StateDump.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/ProgressStore.h"

namespace app {

namespace {
constexpr std::uint64_t kDefaultHeadlessFrames = 600;

bool writeDump(engine::Engine& e, const std::filesystem::path& file) {
  nlohmann::json dump = engine::dumpState(e);
  nlohmann::json store = nlohmann::json::object();
  if (auto* prefs = e.findService<engine::ProgressStore>())
    for (const auto& [key, value] : prefs->entries()) store[key] = value;
  dump["store"] = std::move(store);
  std::ofstream out(file, std::ios::trunc);
  if (!out) return false;
  out << dump.dump(2) << '\n';
  return static_cast<bool>(out);
}

void writePrefs(engine::ProgressStore& store, const std::vector<PrefValue>& prefs) {
  for (const auto& p : prefs) {
    if (const auto* i = std::get_if<std::int32_t>(&p.value)) {
      store.setInt(p.key, *i);
    } else {
      store.setFloat(p.key, std::get<float>(p.value));
    }
  }
}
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
}  // namespace

int runHeadless(const RunOptions& options, const std::string& executable) {
  if (options.events) return printEventLog(options);
  const auto assets = options.assetsDir ? std::optional(*options.assetsDir) : findAssetsRoot(executable);
  if (!assets) {
    std::cerr << "sightline: cannot find the assets folder (scenes.json); pass --assets DIR\n";
    return 2;
  }
  std::optional<InputScript> script;
  try {
    if (options.inputFile) script = InputScript::read(*options.inputFile);
  } catch (const InputScriptError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }

  RuntimeConfig config;
  config.assetsRoot = *assets;
  config.dataDir = options.dataDir ? *options.dataDir : engine::defaultDataDirectory();
  config.consoleLog = !options.quiet;
  config.adsFill = options.adsFill.value_or(1.0);
  config.network = options.network;
  config.launchPages = false;
  std::unique_ptr<Runtime> runtime;
  engine::PreparedScene prepared;
  try {
    runtime = std::make_unique<Runtime>(config);
    if (options.logFile && !runtime->engine().log().openFile(options.logFile->string())) {
      std::cerr << "sightline: --log " << options.logFile->string() << ": cannot write this file\n";
      return 2;
    }
    const std::string scene = options.scene.empty() ? runtime->settings().startScene : options.scene;
    prepared = engine::SceneManager::of(runtime->engine()).prepare(scene);
  } catch (const engine::SceneError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 3;
  } catch (const std::exception& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }

  engine::Engine& e = runtime->engine();
  runtime->openStore();
  writePrefs(e.service<engine::ProgressStore>(), options.prefs);
  engine::SceneManager::of(e).activate(prepared);

  const std::uint64_t frames = options.frames ? options.frames : kDefaultHeadlessFrames;
  auto& input = engine::Input::of(e);
  int failures = 0;
  auto dumpsAt = [&](std::uint64_t frame) {
    for (const auto& d : options.dumps)
      if (d.frame == frame && !writeDump(e, d.file)) {
        std::cerr << "sightline: --dump " << d.frame << ":" << d.file.string() << ": cannot write the file\n";
        ++failures;
      }
  };
  dumpsAt(0);
  for (std::uint64_t f = 1; f <= frames; ++f) {
    if (script) script->feed(f, input);
    e.step(options.dt);
    dumpsAt(f);
  }

  std::cout << "sightline: ran " << frames << " frames (" << e.time().unscaledTime()
            << " s) headless; scene \"" << e.activeScene().name() << "\", " << e.allObjects().size()
            << " objects, time scale " << e.time().timeScale() << "\n";
  return failures ? 1 : 0;
}

}  // namespace app

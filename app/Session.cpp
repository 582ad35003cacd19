// Run start-up. Exit codes: 2 bad command line, input or settings; 3 bad scene; 4 no display.
#include "app/Session.h"

#include <fstream>
#include <iostream>

#include "app/AdOverlay.h"
#include "app/StoreNotice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/StateDump.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/ProgressStore.h"

namespace app {

namespace {
engine::LogLevel logLevelOf(const std::string& name) {
  if (name == "debug") return engine::LogLevel::Debug;
  if (name == "warning") return engine::LogLevel::Warning;
  if (name == "error") return engine::LogLevel::Error;
  return engine::LogLevel::Info;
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
}  // namespace

namespace {
// The game is held while a full-screen ad is up, but a finger can still close the ad once its close
// button shows. Only in a window: a headless run's ads close themselves, and its scripted input
// waits for the game.
engine::Subscription closeAdsByTouch(engine::Engine& e, engine::Renderer& renderer) {
  auto* ads = e.findService<engine::AdClient>();
  if (!ads) return {};
  auto& input = engine::Input::of(e);
  input.setLiveWhileHeld(true);
  return input.addListener([ads, &renderer](engine::Input& in) {
    if (!ads->fullScreenAdShowing() || !in.getMouseButtonDown(0) || !ads->closeButtonAvailable()) return;
    const engine::Vec2 screen(static_cast<float>(renderer.width()), static_cast<float>(renderer.height()));
    if (adCloseButton(screen).contains(in.pointerPosition())) ads->closeFullScreenAd();
  });
}
}  // namespace

nlohmann::json servicesForDump(engine::Engine& e) {
  nlohmann::json services = nlohmann::json::object();
  if (auto* audio = engine::AudioSystem::find(e))
    services["audio"] = {
        {"listenerVolume", engine::detail::writeFloat(static_cast<double>(audio->listenerVolume()))}};
  if (const auto* screen = engine::Screen::find(e))
    services["screen"] = {{"device", screen->device().name},
                          {"width", screen->width()},
                          {"height", screen->height()},
                          {"safeArea", engine::FieldCodec<engine::ScreenRect>::write(screen->safeArea())}};
  if (const auto* input = engine::Input::find(e)) services["input"] = {{"touchOnly", input->touchOnly()}};
  if (auto* physics = engine::PhysicsWorld::find(e)) services["physics"] = {{"steps", physics->stepCount()}};
  if (auto* ads = engine::AdClient::find(e)) services["ads"] = ads->dumpState();
  if (auto* network = engine::NetworkService::find(e)) {
    nlohmann::json n;
    // Read from the backend: a dump is no check of the game's, so it logs nothing.
    n["reachability"] = std::string(engine::toString(network->backend().reachability()));
    if (auto* simulated = dynamic_cast<engine::SimulatedNetwork*>(&network->backend())) {
      static constexpr const char* kModes[] = {"online", "offline", "slow"};
      n["simulated"] = kModes[static_cast<int>(simulated->mode())];
      n["pingMs"] = simulated->replyMilliseconds();
      n["pingsStarted"] = simulated->pingsStarted();
    } else {
      n["simulated"] = nullptr;
    }
    services["network"] = std::move(n);
  }
  return services;
}

bool writeDump(engine::Engine& e, const std::filesystem::path& file, const engine::DumpOptions& options) {
  nlohmann::json dump = engine::dumpState(e, options);
  dump["services"] = servicesForDump(e);
  nlohmann::json store = nlohmann::json::object();
  if (auto* prefs = e.findService<engine::ProgressStore>())
    for (const auto& [key, value] : prefs->entries()) store[engine::escapeInvalidUtf8(key)] = value;
  dump["store"] = std::move(store);
  std::ofstream out(file, std::ios::trunc);
  if (!out) return false;
  out << engine::dumpText(dump);
  return static_cast<bool>(out);
}

std::variant<Session, int> startSession(const RunOptions& options, const std::string& executable,
                                        Display display) {
  const auto assets = options.assetsDir ? std::optional(*options.assetsDir) : findAssetsRoot(executable);
  if (!assets) {
    std::cerr << "sightline: cannot find the assets folder (scenes.json); pass --assets DIR\n";
    return 2;
  }
  const std::string device = options.device.empty() ? "phone" : options.device;
  if (!engine::Screen::profile(device)) {
    std::cerr << "sightline: --device " << device
              << ": unknown device; known: " << engine::Screen::profileNames() << '\n';
    return 2;
  }
  Session session;
  try {
    if (options.inputFile) session.script = InputScript::read(*options.inputFile);
  } catch (const InputScriptError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }

  RuntimeConfig config;
  config.assetsRoot = *assets;
  config.dataDir = options.dataDir ? *options.dataDir : engine::defaultDataDirectory();
  config.consoleLog = !options.quiet;
  config.adsFill = options.adsFill.value_or(1.0);
  config.adPacing = options.adPacing;
  config.network = options.network;
  config.pingMs = options.pingMs;
  config.adsShowFailure = options.adsShowFail.value_or(0.0);
  config.analyticsDeps = options.analyticsDeps;
  config.logLevel = logLevelOf(options.logLevel);
  config.launchPages = display == Display::Window;
  engine::PreparedScene prepared;
  try {
    session.runtime = std::make_unique<Runtime>(config);
    engine::Engine& e = session.runtime->engine();
    if (options.logFile && !e.log().openFile(options.logFile->string())) {
      std::cerr << "sightline: --log " << options.logFile->string() << ": cannot write this file\n";
      return 2;
    }
    const engine::Screen& screen = engine::Screen::install(e, device);
    engine::Input::of(e).setTouchOnly(screen.device().touchOnly);
    if (display != Display::None) {
      engine::DisplayOptions d;
      d.headless = display == Display::Offscreen;
      session.renderer = &engine::installRenderer(e, d);
      installAdOverlay(e, *session.renderer);
      if (display == Display::Window) session.closeAds = closeAdsByTouch(e, *session.renderer);
      installStoreNotice(*session.renderer);
    }
    const std::string scene = options.scene.empty() ? session.runtime->settings().startScene : options.scene;
    prepared = engine::SceneManager::of(e).prepare(scene);
  } catch (const engine::SceneError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 3;
  } catch (const engine::RenderError& e) {
    std::cerr << "sightline: cannot draw: " << e.what() << '\n';
    return 4;
  } catch (const std::exception& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }

  engine::Engine& e = session.runtime->engine();
  session.runtime->openStore();
  writePrefs(e.service<engine::ProgressStore>(), options.prefs);
  engine::SceneManager::of(e).activate(prepared);
  return session;
}

void tick(Session& session, double realSeconds) {
  session.runtime->engine().step(realSeconds);
}

}  // namespace app

// Engine assembly. The order of installation does not matter: the frame table
// (engine/core/FrameTable.h) orders the systems within a frame.
#include "app/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/anim/TimelineAsset.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/nav/NavMeshSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/AppServices.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/platform/SystemNetwork.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/SqliteStore.h"
#include "engine/ui/UiSystem.h"
#include "game/GameTypes.h"
#include "game/gameplay/LevelTable.h"

namespace app {

std::optional<std::filesystem::path> findAssetsRoot(const std::filesystem::path& executable) {
  std::error_code ec;
  if (const char* env = std::getenv("SIGHTLINE_ASSETS"); env && *env) return std::filesystem::path(env);
  const auto dir = std::filesystem::weakly_canonical(executable, ec).parent_path();
  for (const auto& candidate : {dir / "assets", dir / ".." / ".." / "assets", dir / ".." / "assets"})
    if (std::filesystem::is_regular_file(candidate / "scenes.json", ec))
      return std::filesystem::weakly_canonical(candidate, ec);
  return std::nullopt;
}

namespace {
// Every "<name>.json" of `folder` (if there is one) through `read`, named after the file, sorted so
// that runs are the same everywhere. A bad file throws with its path.
template <class Read>
void loadAssetFolder(engine::AssetRegistry& assets, const std::filesystem::path& folder, Read read) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) assets.add(read(file));
}

// Network, ads, analytics and the app's device services, configured from the build settings.
void installPlatform(engine::Engine& e, const RuntimeConfig& config, const BuildSettings& settings) {
  std::unique_ptr<engine::NetworkBackend> network;
  if (const auto mode = engine::SimulatedNetwork::parseMode(config.network)) {
    auto simulated = std::make_unique<engine::SimulatedNetwork>(*mode);
    simulated->setFixedPingMilliseconds(config.pingMs);
    network = std::move(simulated);
  } else {
    network = std::make_unique<engine::SystemNetwork>(e.log());
  }
  e.emplaceService<engine::NetworkService>(std::move(network), settings.pingHost).setLog(&e.log());
  engine::AdSettings ads;
  ads.fillRate = config.adsFill;
  ads.seed = config.adSeed;
  ads.showFailureRate = config.adsShowFailure;
  ads.interstitialPacing = config.adPacing.value_or(settings.interstitialPacing);
  e.emplaceService<engine::AdClient>(e.log(), ads).setBuildAppKey(settings.adAppKey);
  auto& analytics = e.emplaceService<engine::AnalyticsClient>(e.log(), e.time(), config.dataDir);
  if (!config.analyticsDeps.empty()) {
    const auto status = engine::dependencyStatusFromName(config.analyticsDeps);
    if (!status)
      throw std::runtime_error("analytics dependency status \"" + config.analyticsDeps +
                               "\": expected one of " + engine::dependencyStatusNames());
    analytics.setSimulatedStatus(status);
  }
  auto& app = e.emplaceService<engine::AppServices>(e.log());
  app.setLaunching(config.launchPages);
  const std::pair<const char*, const std::string*> pages[] = {
      {"privacyPolicyUrl", &settings.privacyPolicyUrl},
      {"developerPageUrl", &settings.developerPageUrl},
      {"storePageUrl", &settings.storePageUrl}};
  for (const auto& [name, url] : pages)
    if (!url->empty()) app.addPage(name, *url);
}
// The game's level table, when the assets carry one; every level's scene must be in the scene
// list, so a misspelt name stops the run here instead of when that level is picked.
void installLevelTable(engine::Engine& e, const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;
  game::LevelTable table = game::LevelTable::readFile(file);
  const engine::SceneList& list = engine::SceneManager::of(e).list();
  for (int i = 0; i < table.count(); ++i)
    if (!list.find(*table.sceneOf(i)))
      throw std::runtime_error(file.string() + ": level " + std::to_string(i) + ": no scene \"" +
                               *table.sceneOf(i) + "\" in scenes.json");
  if (!list.find(std::to_string(table.mainMenuIndex())))
    throw std::runtime_error(file.string() + ": \"mainMenuScene\": no scene with build index " +
                             std::to_string(table.mainMenuIndex()) + " in scenes.json");
  game::LevelTable::install(e, std::move(table));
}
}  // namespace

Runtime::Runtime(const RuntimeConfig& config) : config_(config) {
  settings_ = BuildSettings::read(config.assetsRoot / "settings.json");
  engine_ = std::make_unique<engine::Engine>();
  engine::Engine& e = *engine_;
  e.log().setConsole(config.consoleLog);
  e.log().setMinLevel(config.logLevel);
  game::registerGameTypes(e.types());
  // Primitive meshes, and the game's palette and sounds (made in code, so no audio files are
  // shipped), so scene files can name "Box", "ViewCone" or "ButtonClick".
  engine::registerRenderAssets(e.assets());
  game::registerGameAssets(e.assets());
  // Figures' animator controllers and cut-scene timelines, named after their files.
  loadAssetFolder(e.assets(), config.assetsRoot / "animators", engine::AnimatorControllerAsset::readFile);
  loadAssetFolder(e.assets(), config.assetsRoot / "timelines", engine::TimelineAsset::readFile);
  e.emplaceService<engine::Input>();
  e.emplaceService<engine::UiSystem>();
  e.emplaceService<engine::PhysicsWorld>(e);
  e.emplaceService<engine::NavMeshSystem>();
  e.emplaceService<engine::AudioSystem>();
  installPlatform(e, config, settings_);
  e.emplaceService<engine::SceneManager>(e, config.assetsRoot,
                                         engine::SceneList::read(config.assetsRoot / "scenes.json"));
  installLevelTable(e, config.assetsRoot / "levels.json");
}

Runtime::~Runtime() {
  engine_.reset();
}

void Runtime::openStore() {
  engine::Engine& e = *engine_;
  if (config_.dataDir) {
    std::unique_ptr<engine::ProgressStore> store =
        engine::SqliteStore::open(*config_.dataDir / engine::kProgressFileName, e.log());
    e.addService<engine::ProgressStore>(std::move(store));
  } else {
    e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());
  }
}

}  // namespace app

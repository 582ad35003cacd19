// Puts an engine together with every service the game needs, the way the app and the end-to-end
// tests both run it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/BuildSettings.h"
#include "engine/core/Engine.h"

namespace app {

struct RuntimeConfig {
  std::filesystem::path assetsRoot;
  // Where the progress file lives; nullopt keeps progress in memory (tests).
  std::optional<std::filesystem::path> dataDir;
  bool consoleLog = true;
  // The ad client's fill rate; the other ad settings keep their defaults.
  double adsFill = 1.0;
  // The seed of the ad client's fills and failures (a replay gives its recording's).
  std::uint64_t adSeed = 1;
  // Seconds of real time between interstitials; nullopt: `interstitialPacing` of the settings.
  std::optional<double> adPacing;
  // "online", "offline" or "slow" for a simulated network; empty: the system's own.
  std::string network;
  // Reply time of the simulated network's answering modes; nullopt: each mode's own.
  std::optional<int> pingMs;
  // Chance, 0..1, that showing a ready ad fails.
  double adsShowFailure = 0.0;
  // The analytics dependency check's forced answer (a name of dependencyStatusFromName); empty:
  // the check looks at the data directory.
  std::string analyticsDeps;
  // Lines below this level are not logged.
  engine::LogLevel logLevel = engine::LogLevel::Debug;
  // Off: opening a page is only logged (headless runs).
  bool launchPages = true;
};

// The assets folder: $SIGHTLINE_ASSETS, else "assets" next to the executable, else the source
// tree's assets two levels up from a build folder (build/<preset>/sightline).
std::optional<std::filesystem::path> findAssetsRoot(const std::filesystem::path& executable);

class Runtime {
 public:
  // Throws engine::SceneError for a bad scene list, std::runtime_error for bad settings.
  explicit Runtime(const RuntimeConfig& config);
  ~Runtime();

  engine::Engine& engine() { return *engine_; }
  const BuildSettings& settings() const { return settings_; }

  // Opens the progress store (file or memory). Separate from construction so a run can check
  // all of its input before anything is written.
  void openStore();

 private:
  RuntimeConfig config_;
  BuildSettings settings_;
  std::unique_ptr<engine::Engine> engine_;
};

}  // namespace app

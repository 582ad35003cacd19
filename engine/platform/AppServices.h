// What the app asks of the device: quitting, opening a page in the system browser and keeping
// the screen awake. An engine service; the app's main loop reads the quit request.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/EngineSystem.h"

namespace engine {

class Engine;
class Log;

class AppServices : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::AppServices; }
  // Starts a program from an argument vector (no shell); false with a reason when it cannot.
  using Launcher = std::function<bool(const std::vector<std::string>& argv, std::string& error)>;

  explicit AppServices(Log& log);

  static AppServices* find(Engine& engine);

  // Ends the main loop after the current frame.
  void quit();
  bool quitRequested() const { return quitRequested_; }

  // The pages the build may open, by name (the build settings' keys). Only these addresses can
  // be opened, and only https ones are accepted here.
  bool addPage(std::string name, std::string url);
  const std::string* page(std::string_view name) const;
  // Opens one of the build's pages in the system browser ("xdg-open URL").
  bool openPage(std::string_view name);
  bool openUrl(std::string_view url);
  // Off: an accepted address is only logged (headless runs and tests).
  void setLaunching(bool on) { launching_ = on; }
  void setLauncher(Launcher launcher) { launcher_ = std::move(launcher); }
  // Fork and exec, detached: the browser outlives nothing of ours, and leaves no zombie.
  static bool launchDetached(const std::vector<std::string>& argv, std::string& error);

  // Turns the screen saver off (on SDL's video, once it is up) or back on.
  void keepScreenAwake(bool on);
  bool screenKeptAwake() const { return awake_; }

  // Follows the screen's sleep timeout: "never sleep" keeps the screen awake.
  void endFrame(Engine& engine) override;

 private:
  static bool acceptable(std::string_view url);

  Log& log_;
  bool quitRequested_ = false;
  bool launching_ = true;
  bool awake_ = false;
  bool followedTimeout_ = false;
  Launcher launcher_ = &AppServices::launchDetached;
  std::map<std::string, std::string, std::less<>> pages_;
};

}  // namespace engine

// Scene switching: immediate loads at the end of the frame, background loads that report
// progress and replace the scene at a frame boundary. An engine service.
#pragma once

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/EngineSystem.h"
#include "engine/scene/SceneDefinition.h"
#include "engine/scene/SceneList.h"

namespace engine {

class Engine;
class Scene;

// A background load. Progress runs 0 → 1; done once the new scene has replaced the old one.
class AsyncLoad {
 public:
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  bool failed() const { return failed_; }
  const std::string& error() const { return error_; }
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneManager;
  enum class Stage : std::uint8_t { Queued, Read, Built, Done };
  std::string name_;
  std::filesystem::path file_;
  int index_ = -1;
  Stage stage_ = Stage::Queued;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  std::string error_;
  std::optional<SceneDefinition> definition_;
  Scene* scene_ = nullptr;
};

// A scene built but not yet live; nothing of it has run.
struct PreparedScene {
  SceneDefinition definition;
  Scene* scene = nullptr;
};

class SceneManager : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Scenes; }
  SceneManager(Engine& engine, std::filesystem::path assetsRoot, SceneList list);
  static SceneManager& of(Engine& engine);
  static SceneManager* find(Engine& engine);

  const SceneList& list() const { return list_; }
  const std::filesystem::path& assetsRoot() const { return assetsRoot_; }

  // Loads a scene from the list by build index or name, or a scene file by path, now (outside a
  // frame). Throws SceneError; the current scene is kept then.
  void loadNow(std::string_view key);
  // Builds a scene now without bringing it to life, so every error shows before anything runs.
  // Throws SceneError.
  PreparedScene prepare(std::string_view key);
  // Brings a prepared scene to life, replacing the active one.
  void activate(PreparedScene& prepared);
  // Builds and activates a scene from JSON text now; for tests and tools. Throws SceneError.
  void loadFromString(const std::string& json, const std::string& label = "inline scene");

  // Switches at the end of this frame. Unknown keys are logged and ignored.
  void loadScene(std::string_view key);
  void loadScene(int buildIndex) { loadScene(std::to_string(buildIndex)); }
  // Loads over the next frames; replaces the scene at a frame boundary. Never null: a failed
  // load reports done with failed() set and keeps the current scene.
  std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view key);
  std::shared_ptr<AsyncLoad> loadSceneAsync(int buildIndex) {
    return loadSceneAsync(std::to_string(buildIndex));
  }

  // A load asked for during play that failed (a broken file, a name not in the list), kept so the
  // app can stop on it instead of sitting on the old scene. Empty while every load has worked.
  const std::string& loadFailure() const { return loadFailure_; }
  const std::string& loadFailureScene() const { return loadFailureScene_; }

  std::string activeSceneName() const;
  int activeSceneIndex() const;

  void endFrame(Engine& engine) override;

 private:
  struct Target {
    std::string name;
    std::filesystem::path file;
    int index = -1;
  };
  std::optional<Target> resolve(std::string_view key) const;
  void activate(const SceneDefinition& def, const Target& target);
  void advance(AsyncLoad& load);
  void failed(const std::string& scene, const std::string& message);

  Engine& engine_;
  std::filesystem::path assetsRoot_;
  SceneList list_;
  std::optional<Target> pending_;
  std::deque<std::shared_ptr<AsyncLoad>> loads_;
  std::string loadFailure_, loadFailureScene_;
};

}  // namespace engine

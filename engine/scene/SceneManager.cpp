// Scene switching. Background loads advance one stage per frame boundary (read, build, activate),
// so a run with the same inputs sees the same progress values frame by frame.
#include "engine/scene/SceneManager.h"

#include "engine/core/Engine.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFactory.h"

namespace engine {

namespace {
// Carries a scene from a key to the active scene: resolve the key to a file, read its definition,
// build a scene that is not live, then activate it. Direct loads run these steps in one call and
// throw on failure. Loads asked for during play are only recorded, and endFrame does the work,
// reporting trouble through failed() instead of throwing. A scene definition has to stay around
// until activation, because the persistent flags are read from it then.
constexpr float kProgressRead = 0.3f;
// Progress is set when a stage finishes, so a waiting load shows 0, then 0.3 once read, 0.9 once
// built and 1 once active.
constexpr float kProgressBuilt = 0.9f;
}  // namespace

SceneManager::SceneManager(Engine& engine, std::filesystem::path assetsRoot, SceneList list)
    : engine_(engine), assetsRoot_(std::move(assetsRoot)), list_(std::move(list)) {}

SceneManager& SceneManager::of(Engine& engine) {
  return engine.service<SceneManager>();
}
SceneManager* SceneManager::find(Engine& engine) {
  return engine.findService<SceneManager>();
}

// The scene list wins over the file system. A key that is not listed is tried as a path exactly as
// given, without the assets root in front, and gets index -1, which marks a scene outside the
// list. The error_code overload makes a file system error count as "no such file" instead of
// throwing.
std::optional<SceneManager::Target> SceneManager::resolve(std::string_view key) const {
  if (const SceneEntry* e = list_.find(key)) return Target{e->name, assetsRoot_ / e->file, e->index};
  std::error_code ec;
  const std::filesystem::path path(key);
  if (std::filesystem::is_regular_file(path, ec)) return Target{path.stem().string(), path, -1};
  return std::nullopt;
}

namespace {
// Builds a scene that is not live yet; on failure the half-built scene is thrown away.
Scene& buildScene(Engine& engine, const SceneDefinition& def, const std::string& name, int index) {
  // The engine has the scene from here on, so a failed build must unload it before the error is
  // passed on.
  Scene& scene = engine.createScene(name, index);
  try {
    SceneFactory(engine).build(def, scene);
  } catch (...) {
    engine.unloadScene(scene);
    throw;
  }
  return scene;
}

void goLive(Engine& engine, const SceneDefinition& def, Scene& scene) {
  // Remember which roots asked to survive loads before their callbacks can change the tree.
  std::vector<Ref<SceneObject>> survivors;
  // Pairs definitions with roots by position, so this relies on the factory creating roots in
  // definition order.
  for (std::size_t i = 0; i < def.objects.size() && i < scene.roots().size(); ++i)
    if (def.objects[i].persistent) survivors.emplace_back(scene.roots()[i].get());
  if (engine.log().debugEnabled())
    engine.log().debug("Scene: activating \"" + scene.name() + "\" (build index " +
                       std::to_string(scene.buildIndex()) + ", " + std::to_string(scene.roots().size()) +
                       " root objects)");
  engine.activateScene(scene);
  // Activation ran callbacks that may have changed the tree, so each reference is tested again and
  // an empty one is skipped.
  for (auto& s : survivors)
    if (SceneObject* o = s.get()) engine.keepAcrossLoads(*o);
}
}  // namespace

void SceneManager::activate(const SceneDefinition& def, const Target& target) {
  // A listed scene goes by its name in the list; one loaded by path or from text goes by the name
  // in its own definition.
  const std::string name = target.index >= 0 ? target.name : def.name;
  Scene& scene = buildScene(engine_, def, name, target.index);
  goLive(engine_, def, scene);
}

void SceneManager::loadNow(std::string_view key) {
  const auto target = resolve(key);
  if (!target)
    throw SceneError(std::string(key), "", "", "no such scene in the scene list, and no such file");
  // The file is read and parsed before any scene is created, so a broken file leaves the current
  // scene alone.
  activate(readSceneFile(target->file, assetsRoot_), *target);
}

PreparedScene SceneManager::prepare(std::string_view key) {
  const auto target = resolve(key);
  if (!target)
    throw SceneError(std::string(key), "", "", "no such scene in the scene list, and no such file");
  PreparedScene prepared{readSceneFile(target->file, assetsRoot_), nullptr};
  const std::string name = target->index >= 0 ? target->name : prepared.definition.name;
  prepared.scene = &buildScene(engine_, prepared.definition, name, target->index);
  return prepared;
}

// Clearing the pointer after activation makes a second call with the same prepared scene do
// nothing.
void SceneManager::activate(PreparedScene& prepared) {
  if (!prepared.scene) return;
  goLive(engine_, prepared.definition, *prepared.scene);
  prepared.scene = nullptr;
}

void SceneManager::loadFromString(const std::string& json, const std::string& label) {
  const SceneDefinition def = parseScene(json, label, assetsRoot_);
  activate(def, Target{def.name, {}, -1});
}

void SceneManager::failed(const std::string& scene, const std::string& message) {
  engine_.log().error("load scene: " + message);
  // The first failure is the one to report; later ones usually follow from it.
  if (loadFailure_.empty()) {
    loadFailure_ = message;
    loadFailureScene_ = scene;
  }
}

// Only one switch can be pending: with two calls in a frame the later one wins, while an unknown
// key leaves an earlier request in place.
void SceneManager::loadScene(std::string_view key) {
  auto target = resolve(key);
  if (!target) {
    failed(std::string(key), "no scene '" + std::string(key) + "' in the scene list");
    return;
  }
  pending_ = std::move(target);
}

std::shared_ptr<AsyncLoad> SceneManager::loadSceneAsync(std::string_view key) {
  auto load = std::make_shared<AsyncLoad>();
  auto target = resolve(key);
  if (!target) {
    // A failed lookup is finished at once and never queued, so the caller sees done and failed on
    // the returned object without waiting for a frame.
    load->failed_ = true;
    load->done_ = true;
    load->error_ = "no scene '" + std::string(key) + "' in the scene list";
    failed(std::string(key), load->error_);
    return load;
  }
  load->name_ = target->name;
  load->file_ = target->file;
  load->index_ = target->index;
  // The queue shares ownership with the caller, so the load carries on even if the caller drops
  // its pointer.
  loads_.push_back(load);
  return load;
}

std::string SceneManager::activeSceneName() const {
  return engine_.activeScene().name();
}
int SceneManager::activeSceneIndex() const {
  return engine_.activeScene().buildIndex();
}

// Runs one stage per call. An exception marks the load as done as well as failed, which is what
// lets endFrame take it off the queue; progress stays at the last stage that finished.
void SceneManager::advance(AsyncLoad& load) {
  try {
    switch (load.stage_) {
      case AsyncLoad::Stage::Queued:
        load.definition_ = readSceneFile(load.file_, assetsRoot_);
        load.stage_ = AsyncLoad::Stage::Read;
        load.progress_ = kProgressRead;
        break;
      case AsyncLoad::Stage::Read:
        load.scene_ = &buildScene(engine_, *load.definition_,
                                  load.index_ >= 0 ? load.name_ : load.definition_->name, load.index_);
        load.stage_ = AsyncLoad::Stage::Built;
        load.progress_ = kProgressBuilt;
        break;
      case AsyncLoad::Stage::Built:
        goLive(engine_, *load.definition_, *load.scene_);
        load.stage_ = AsyncLoad::Stage::Done;
        load.progress_ = 1.0f;
        load.done_ = true;
        // The definition is no longer needed once the scene is live, and a caller may hold the
        // load object for long.
        load.definition_.reset();
        break;
      case AsyncLoad::Stage::Done: break;
    }
  } catch (const std::exception& e) {
    load.failed_ = true;
    load.done_ = true;
    load.error_ = e.what();
    failed(load.name_, e.what());
  }
}

void SceneManager::endFrame(Engine&) {
  if (pending_) {
    // The request is copied out and cleared before activation, because callbacks run there may
    // call loadScene again. That new request then stays pending for the next frame instead of
    // being wiped.
    const Target target = *pending_;
    pending_.reset();
    try {
      activate(readSceneFile(target.file, assetsRoot_), target);
    } catch (const std::exception& e) {
      failed(target.name, e.what());
    }
  }
  if (!loads_.empty()) {
    // Only the front load moves, so background loads finish in the order they were asked for. Each
    // needs three frame ends at the front: read, build, activate.
    advance(*loads_.front());
    if (loads_.front()->isDone()) loads_.pop_front();
  }
}

}  // namespace engine

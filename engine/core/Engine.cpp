// The frame loop and the bookkeeping of component states (ready, started, dispatch lists).
#include "engine/core/Engine.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
constexpr std::uint32_t kNoSlot = UINT32_MAX;
constexpr std::uint32_t kListBits[3] = {kUpdate, kAfterUpdate, kPhysicsUpdate};
// Fixed steps are counted in double; a step that is short by less than this still runs.
constexpr double kStepSlack = 1e-7;
}  // namespace

Engine::Engine() {
  scenes_.push_back(std::make_unique<Scene>(*this, "Persistent", -1));
  persistent_ = scenes_.back().get();
  persistent_->live_ = true;
  scenes_.push_back(std::make_unique<Scene>(*this, "Untitled", -1));
  active_ = scenes_.back().get();
  active_->live_ = true;
}

Engine::~Engine() {
  shuttingDown_ = true;
  // Objects that the last destruction callbacks create go to the scene that is unloaded last,
  // not to an active scene that is already freed.
  active_ = persistent_;
  // Scenes first, so components still see their services in their last callbacks.
  for (Scene* s : loadedScenes())
    if (s != persistent_) unloadScene(*s);
  unloadScene(*persistent_);
  scenes_.clear();
  while (!services_.empty()) services_.pop_back();
  systems_.clear();
  for (auto& list : bySystem_) list.clear();
  for (auto& list : phaseSystems_) list.clear();
  heldSystems_.clear();
}

// --- scenes ---------------------------------------------------------------------------------

Scene& Engine::createScene(std::string name, int buildIndex) {
  scenes_.push_back(std::make_unique<Scene>(*this, std::move(name), buildIndex));
  return *scenes_.back();
}

void Engine::activateScene(Scene& scene) {
  Scene* old = active_;
  active_ = &scene;
  if (old && old != &scene && old != persistent_) unloadScene(*old);
  scene.live_ = true;
  // Creation callbacks may move roots away (to the persistent scene) or add new ones: walk a
  // snapshot, and then whatever was added meanwhile.
  std::vector<Ref<SceneObject>> roots;
  for (const auto& r : scene.roots_) roots.emplace_back(r.get());
  for (auto& r : roots)
    if (SceneObject* o = r.get()) o->refreshActive();
  for (std::size_t i = 0; i < scene.roots_.size(); ++i) scene.roots_[i]->refreshActive();
}

std::vector<Scene*> Engine::loadedScenes() const {
  std::vector<Scene*> result;
  for (const auto& s : scenes_) result.push_back(s.get());
  return result;
}

void Engine::unloadScene(Scene& scene) {
  // Roots are destroyed from the last to the first, so indices stay valid.
  while (!scene.roots_.empty()) destroyNow(*scene.roots_.back());
  if (&scene == persistent_) return;
  std::erase_if(scenes_, [&](const auto& s) { return s.get() == &scene; });
}

SceneObject& Engine::createObject(std::string name, SceneObject* parent) {
  return createObject(parent ? parent->scene() : *active_, std::move(name), parent);
}

SceneObject& Engine::createObject(Scene& scene, std::string name, SceneObject* parent) {
  auto owned = std::make_unique<SceneObject>(scene, std::move(name));
  SceneObject& object = *owned;
  if (parent) {
    object.parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    scene.roots_.push_back(std::move(owned));
  }
  object.refreshActive();
  return object;
}

void Engine::destroy(SceneObject& object) {
  if (object.destroying_) return;
  object.destroying_ = true;
  destroyQueue_.emplace_back(&object);
}

void Engine::destroy(Component& component) {
  if (component.destroying_) return;
  component.destroying_ = true;
  componentDestroyQueue_.emplace_back(&component);
}

void Engine::keepAcrossLoads(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent_) root = root->parent_;
  if (&root->scene() == persistent_) return;
  auto& roots = root->scene_->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == root; });
  if (it == roots.end()) return;
  std::unique_ptr<SceneObject> owned = std::move(*it);
  roots.erase(it);
  std::vector<SceneObject*> stack{root};
  while (!stack.empty()) {
    SceneObject* o = stack.back();
    stack.pop_back();
    o->scene_ = persistent_;
    for (auto& c : o->children_) stack.push_back(c.get());
  }
  persistent_->roots_.push_back(std::move(owned));
}

namespace {
SceneObject* findInScene(const Scene& scene, std::string_view path) {
  const std::size_t slash = path.find('/');
  SceneObject* root = scene.findRoot(path.substr(0, slash));
  if (!root || slash == std::string_view::npos) return root;
  // "Root/" names a child with an empty name, as every other step of a path would.
  const std::string_view rest = path.substr(slash + 1);
  return rest.empty() ? root->findChild(rest) : root->findDescendant(rest);
}

void collect(SceneObject& object, std::vector<SceneObject*>& out) {
  out.push_back(&object);
  for (const auto& c : object.children()) collect(*c, out);
}
}  // namespace

SceneObject* Engine::find(std::string_view path) const {
  if (SceneObject* o = findInScene(*active_, path)) return o;
  for (const auto& s : scenes_)
    if (s.get() != active_ && s.get() != persistent_)
      if (SceneObject* o = findInScene(*s, path)) return o;
  return findInScene(*persistent_, path);
}

std::vector<SceneObject*> Engine::allObjects() const {
  std::vector<SceneObject*> out;
  for (const auto& s : scenes_)
    for (const auto& r : s->roots()) collect(*r, out);
  return out;
}

// --- component states -----------------------------------------------------------------------

void Engine::refreshReady(Component& c) {
  const bool want = c.enabled_ && c.awoken_ && !c.destroying_ && c.object_->activeInHierarchy_;
  if (want == c.ready_) return;
  c.ready_ = want;
  if (want) {
    becameReady(c);
  } else {
    becameNotReady(c);
  }
}

void Engine::becameReady(Component& c) {
  guardedCall(c, "onEnable", [&] { c.onEnable(); });
  if (!c.ready_) return;  // its enable turned it off again
  if (c.started_) {
    addToLists(c);
  } else if (!c.pendingStart_) {
    c.pendingStart_ = true;
    startQueue_.emplace_back(&c);
  }
}

void Engine::becameNotReady(Component& c) {
  removeFromLists(c);
  guardedCall(c, "onDisable", [&] { c.onDisable(); });
}

void Engine::addToLists(Component& c) {
  for (int k = 0; k < 3; ++k) {
    if (!(c.callbacks_ & kListBits[k]) || c.slot_[k] != kNoSlot) continue;
    c.slot_[k] = static_cast<std::uint32_t>(lists_[k].size());
    lists_[k].push_back(&c);
  }
}

void Engine::removeFromLists(Component& c) {
  for (int k = 0; k < 3; ++k) {
    if (c.slot_[k] == kNoSlot) continue;
    lists_[k][c.slot_[k]] = nullptr;
    c.slot_[k] = kNoSlot;
    listsDirty_ = true;
  }
}

void Engine::compactLists() {
  if (!listsDirty_) return;
  for (int k = 0; k < 3; ++k) {
    auto& list = lists_[k];
    std::erase(list, nullptr);
    for (std::size_t i = 0; i < list.size(); ++i) list[i]->slot_[k] = static_cast<std::uint32_t>(i);
  }
  listsDirty_ = false;
}

void Engine::objectActivated(SceneObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    if (!object.activeInHierarchy_) return;  // a callback deactivated it again
    if (!c.awoken_ && !c.destroying_) {
      c.awoken_ = true;
      guardedCall(c, "awake", [&] { c.awake(); });
    }
    refreshReady(c);
  }
}

void Engine::objectDeactivated(SceneObject& object) {
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    refreshReady(c);
    scheduler_.stopRoutines(c);
  }
}

// --- destruction ----------------------------------------------------------------------------

void Engine::destroyNow(SceneObject& object) {
  object.destroying_ = true;
  // Disable callbacks for the whole subtree, parents first.
  if (object.activeInHierarchy_) object.refreshActive();
  // Children go first so a parent's destruction callback still sees a consistent tree.
  while (!object.children_.empty()) destroyNow(*object.children_.back());
  for (std::size_t i = 0; i < object.components_.size(); ++i) {
    Component& c = *object.components_[i];
    c.destroying_ = true;
    refreshReady(c);
    scheduler_.stopAll(c);
    if (c.awoken_) guardedCall(c, "onDestroy", [&] { c.onDestroy(); });
  }
  for (EngineSystem* s : systems_) s->objectDestroyed(object);
  object.markDestroyed();
  for (auto& c : object.components_) c->markDestroyed();
  // Release ownership last: the object (and its components) are freed here.
  std::unique_ptr<SceneObject> owned;
  if (object.parent_) {
    owned = object.parent_->detach(object);
  } else {
    auto& roots = object.scene_->roots_;
    auto it = std::find_if(roots.begin(), roots.end(), [&](const auto& r) { return r.get() == &object; });
    if (it != roots.end()) {
      owned = std::move(*it);
      roots.erase(it);
    }
  }
}

void Engine::destroyComponentNow(Component& c) {
  refreshReady(c);
  scheduler_.stopAll(c);
  if (c.awoken_) guardedCall(c, "onDestroy", [&] { c.onDestroy(); });
  c.markDestroyed();
  auto& list = c.object_->components_;
  std::erase_if(list, [&](const auto& p) { return p.get() == &c; });
}

void Engine::processDestroyQueue() {
  // Destruction callbacks may destroy more; keep going until both queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    auto components = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& ref : components)
      if (Component* c = ref.get()) destroyComponentNow(*c);
    auto objects = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : objects)
      if (SceneObject* o = ref.get()) destroyNow(*o);
  }
}

// --- the frame ------------------------------------------------------------------------------

void Engine::runStartPass() {
  // Components that become ready during a start are appended and started in this same pass.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i].get();
    if (!c) continue;
    c->pendingStart_ = false;
    if (!c->ready_ || c->started_) continue;
    c->started_ = true;
    guardedCall(*c, "start", [c] { c->start(); });
    if (c->ready_) addToLists(*c);
  }
  startQueue_.clear();
}

void Engine::runPhysics() {
  physicsAccumulator_ += static_cast<double>(time_.deltaTime());
  const double step = static_cast<double>(time_.fixedDeltaTime());
  while (physicsAccumulator_ + kStepSlack >= step) {
    physicsAccumulator_ -= step;
    time_.setInFixedStep(true);
    dispatch(2, &Component::physicsUpdate, "physicsUpdate");
    runSystems(FramePhase::Physics, [&](EngineSystem& s) { s.simulate(*this, time_.fixedDeltaTime()); });
    time_.setInFixedStep(false);
  }
}

void Engine::dispatch(int k, void (Component::*callback)(), const char* name) {
  // One try around the whole pass keeps the loop as tight as an unguarded one; after a failure the
  // pass resumes with the next entry. Destruction waits for the end of the frame, so `current`
  // still points at the component that threw.
  auto& list = lists_[k];
  std::size_t i = 0;
  Component* current = nullptr;
  while (i < list.size()) {
    try {
      for (; i < list.size(); ++i)
        if ((current = list[i])) (current->*callback)();
    } catch (...) {
      callbackFailed(*current, name);
      ++i;
    }
  }
}

void Engine::addSystem(EngineSystem& system) {
  systems_.push_back(&system);
  bySystem_[static_cast<int>(system.systemId())].push_back(&system);
  // Installation is rare and frames are many: lay the table out per phase now.
  for (auto& list : phaseSystems_) list.clear();
  heldSystems_.clear();
  bool held[static_cast<int>(SystemId::Count)] = {};
  for (const FrameSlot& slot : kFrameTable) {
    const auto& systems = bySystem_[static_cast<int>(slot.system)];
    auto& phase = phaseSystems_[static_cast<int>(slot.phase)];
    phase.insert(phase.end(), systems.begin(), systems.end());
    // A system with rows in several phases gets one held hook, at its first held row.
    if (slot.whileHeld && !std::exchange(held[static_cast<int>(slot.system)], true))
      heldSystems_.insert(heldSystems_.end(), systems.begin(), systems.end());
  }
}

bool Engine::frameHeldBySystem() const {
  return std::any_of(heldSystems_.begin(), heldSystems_.end(),
                     [](const EngineSystem* s) { return s->holdsFrame(); });
}

void Engine::runHeldFrame(double realDelta) {
  phase_ = Phase::Held;
  for (EngineSystem* s : heldSystems_) s->heldFrame(*this, realDelta);
  // Objects destroyed by the platform's callbacks (or before the hold) go at the end of this
  // frame, as in any frame; that is bookkeeping, not game time.
  processDestroyQueue();
  compactLists();
  phase_ = Phase::Idle;
}

void Engine::step(double realDelta) {
  held_ = frameHeldBySystem();
  if (held_) {
    runHeldFrame(realDelta);
    return;
  }
  time_.beginFrame(realDelta);

  phase_ = Phase::Input;
  runSystems(FramePhase::Input, [&](EngineSystem& s) { s.processInput(*this); });

  phase_ = Phase::Start;
  runStartPass();

  phase_ = Phase::Physics;
  runPhysics();

  phase_ = Phase::Update;
  dispatch(0, &Component::update, "update");

  phase_ = Phase::Routines;
  scheduler_.step();

  phase_ = Phase::Agents;
  runSystems(FramePhase::Agents, [&](EngineSystem& s) { s.moveAgents(*this, time_.deltaTime()); });

  phase_ = Phase::Late;
  dispatch(1, &Component::afterUpdate, "afterUpdate");

  if (drawing_) {
    phase_ = Phase::Draw;
    runSystems(FramePhase::Draw, [&](EngineSystem& s) { s.draw(*this); });
  }

  phase_ = Phase::End;
  processDestroyQueue();
  runSystems(FramePhase::End, [&](EngineSystem& s) { s.endFrame(*this); });
  processDestroyQueue();
  compactLists();
  phase_ = Phase::Idle;
}

}  // namespace engine

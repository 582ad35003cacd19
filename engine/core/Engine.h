// The engine: owns scenes, time, the scheduler, types, services and the log, and runs frames in
// a fixed order. Several engines may live one after another (or side by side) in one process.
#pragma once

#include <cassert>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Log& log() { return log_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Scheduler& scheduler() { return scheduler_; }
  TypeRegistry& types() { return types_; }
  AssetRegistry& assets() { return assets_; }

  // --- scenes -------------------------------------------------------------------------------
  // The scene new objects go to; scene loads replace it.
  Scene& activeScene() { return *active_; }
  // Objects marked to survive loads live here; it is never unloaded.
  Scene& persistentScene() { return *persistent_; }
  // A new, empty scene that is not live yet; fill it, then `activateScene`.
  Scene& createScene(std::string name, int buildIndex = -1);
  // Makes `scene` the active one and brings its objects to life (creation, enable). The previous
  // active scene is unloaded: its objects are disabled and destroyed, references to them read
  // absent.
  void activateScene(Scene& scene);
  std::vector<Scene*> loadedScenes() const;
  // Destroys every object of the scene (with their last callbacks) and forgets the scene. The
  // persistent scene is emptied but stays. Not for use inside a frame's callbacks.
  void unloadScene(Scene& scene);

  SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
  SceneObject& createObject(Scene& scene, std::string name, SceneObject* parent = nullptr);
  // Deferred to the end of the frame; the object's references read absent from then on.
  void destroy(SceneObject& object);
  void destroy(Component& component);
  // Moves the object's root to the persistent scene.
  void keepAcrossLoads(SceneObject& object);
  // "Root/Child/Grandchild" in any loaded scene, persistent scene last.
  SceneObject* find(std::string_view path) const;
  // Every object of every loaded scene, depth first, in hierarchy order.
  std::vector<SceneObject*> allObjects() const;

  // --- services and systems -----------------------------------------------------------------
  template <class T>
  T& addService(std::unique_ptr<T> service) {
    T& ref = *service;
    if constexpr (std::is_base_of_v<EngineSystem, T>) addSystem(ref);
    services_.push_back({typeid(T), std::unique_ptr<void, void (*)(void*)>(
                                        service.release(), [](void* p) { delete static_cast<T*>(p); })});
    return ref;
  }
  template <class T, class... Args>
  T& emplaceService(Args&&... args) {
    return addService(std::make_unique<T>(std::forward<Args>(args)...));
  }
  template <class T>
  T* findService() const {
    for (const auto& s : services_)
      if (s.type == typeid(T)) return static_cast<T*>(s.ptr.get());
    return nullptr;
  }
  template <class T>
  T& service() const {
    T* s = findService<T>();
    assert(s && "service not installed");
    return *s;
  }

  // --- frames -------------------------------------------------------------------------------
  // Runs one frame of `realDelta` seconds, in the order of the frame table (FrameTable.h). While a
  // system holds the frame (the platform shows a full-screen ad) the frame is a held one: only the
  // table's held rows run, and game time, components and routines stand still.
  void step(double realDelta);
  // Whether the last step was a held one.
  bool frameHeld() const { return held_; }
  // Step 8 (drawing) runs only when this is on.
  void setDrawing(bool on) { drawing_ = on; }
  bool drawing() const { return drawing_; }
  // Where in the frame the engine is, for code that must know (tests, assertions).
  using Phase = FramePhase;
  Phase phase() const { return phase_; }

  // Counts of dispatch, for tools and tests.
  std::size_t updateListSize() const { return lists_[0].size(); }

 private:
  friend class SceneObject;
  friend class Component;

  struct Service {
    std::type_index type;
    std::unique_ptr<void, void (*)(void*)> ptr;
  };

  // Component state changes: the engine keeps the dispatch lists and the start queue.
  void refreshReady(Component& c);
  void becameReady(Component& c);
  void becameNotReady(Component& c);
  void addToLists(Component& c);
  void removeFromLists(Component& c);
  void objectActivated(SceneObject& object);
  void objectDeactivated(SceneObject& object);

  void addSystem(EngineSystem& system);
  // Calls `hook` on every system of the table's rows for `phase`, in table order.
  template <class Hook>
  void runSystems(FramePhase phase, Hook hook) {
    for (EngineSystem* s : phaseSystems_[static_cast<int>(phase)]) hook(*s);
  }
  bool frameHeldBySystem() const;
  void runHeldFrame(double realDelta);
  void runStartPass();
  void runPhysics();
  // Calls `callback` on every live entry of dispatch list `k` under the callback-failure rule.
  void dispatch(int k, void (Component::*callback)(), const char* name);
  void processDestroyQueue();
  void destroyNow(SceneObject& object);
  void destroyComponentNow(Component& component);
  void compactLists();

  Log log_;
  Time time_;
  TypeRegistry types_;
  AssetRegistry assets_;
  Scheduler scheduler_{time_, log_};
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* persistent_ = nullptr;
  Scene* active_ = nullptr;
  std::vector<Service> services_;
  std::vector<EngineSystem*> systems_;  // in installation order, for object destruction
  // The installed systems under each id, and what the frame table makes of them: each phase's
  // systems in table order, and those of the held rows (the only ones asked whether they hold).
  std::vector<EngineSystem*> bySystem_[static_cast<int>(SystemId::Count)];
  std::vector<EngineSystem*> phaseSystems_[static_cast<int>(FramePhase::Held) + 1];
  std::vector<EngineSystem*> heldSystems_;

  // Dispatch lists: update, late update, fixed update. Removed entries are nulled, compacted at
  // the end of the frame so the order of the rest never changes.
  std::vector<Component*> lists_[3];
  bool listsDirty_ = false;
  std::vector<Ref<Component>> startQueue_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  double physicsAccumulator_ = 0.0;
  Phase phase_ = Phase::Idle;
  bool drawing_ = false;
  bool held_ = false;
  bool shuttingDown_ = false;
};

}  // namespace engine

// A module's hooks into the frame (physics, navigation, input, drawing, scene switching).
#pragma once

namespace engine {

class Engine;
class Scene;
class SceneObject;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Frame step 1: turn input events into state.
  virtual void processInput(Engine&) {}
  // Frame step 3, once per fixed step after the components' physics-step callbacks: simulate,
  // then deliver contacts.
  virtual void simulate(Engine&, float /*fixedDelta*/) {}
  // Frame step 6: move navigation agents.
  virtual void moveAgents(Engine&, float /*deltaTime*/) {}
  // Frame step 8 (skipped when the engine does not draw).
  virtual void draw(Engine&) {}
  // Frame step 9, after deferred destruction.
  virtual void endFrame(Engine&) {}
  // An object is about to go away (its components have had their last callbacks).
  virtual void objectDestroyed(SceneObject&) {}
};

}  // namespace engine

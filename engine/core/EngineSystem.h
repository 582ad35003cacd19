// A module's hooks into the frame (physics, navigation, input, drawing, scene switching). Which
// hook runs when, and before or after which other system, is the frame table's (FrameTable.h).
#pragma once

#include "engine/core/FrameTable.h"

namespace engine {

class Engine;
class Scene;
class SceneObject;

class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  // Its row(s) in the frame table.
  virtual SystemId systemId() const = 0;
  // Input phase: turn input events into state.
  virtual void processInput(Engine&) {}
  // Physics phase, once per fixed step after the components' physics-step callbacks: simulate,
  // then deliver contacts.
  virtual void simulate(Engine&, float /*fixedDelta*/) {}
  // Agents phase: move navigation agents.
  virtual void moveAgents(Engine&, float /*deltaTime*/) {}
  // Draw phase (skipped when the engine does not draw).
  virtual void draw(Engine&) {}
  // End phase, after deferred destruction.
  virtual void endFrame(Engine&) {}
  // An object is about to go away (its components have had their last callbacks).
  virtual void objectDestroyed(SceneObject&) {}

  // True while the platform holds the game (a full-screen ad is up): the frame is then a held one.
  // Asked only of systems that have a held row in the frame table.
  virtual bool holdsFrame() const { return false; }
  // A held frame, for the systems whose rows run while held; `realDelta` is the real frame time.
  virtual void heldFrame(Engine&, double /*realDelta*/) {}
};

}  // namespace engine

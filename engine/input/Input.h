// Input state for one frame: named axes, keys, mouse buttons, pointer and touches.
// Backends (SDL, scripted timelines) queue events; frame step 1 turns them into state, so every
// component sees the same state for the whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/Math.h"
#include "engine/core/Subscription.h"
#include "engine/input/Key.h"

namespace engine {

class Engine;

class Input : public EngineSystem {
 public:
  SystemId systemId() const override { return SystemId::Input; }
  static Input& of(Engine& engine);
  static Input* find(Engine& engine);

  // --- what components read ------------------------------------------------------------------
  // Named axis in -1..1: the on-screen joystick's value while one is active, otherwise the
  // device's own (keyboard, gamepad, scripted). Unknown names read 0.
  float getAxis(std::string_view name) const;
  bool getKey(Key key) const { return held_[index(key)]; }
  bool getKeyDown(Key key) const { return down_[index(key)]; }
  bool getKeyUp(Key key) const { return up_[index(key)]; }
  // Mouse buttons 0 (left), 1 (right), 2 (middle).
  bool getMouseButton(int button) const { return valid(button) && mouseHeld_[button]; }
  bool getMouseButtonDown(int button) const { return valid(button) && mouseDown_[button]; }
  bool getMouseButtonUp(int button) const { return valid(button) && mouseUp_[button]; }
  // Pointer position in screen pixels, origin at the bottom left.
  Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return mouseHeld_[0]; }
  bool touchOnly() const { return touchOnly_; }
  // A touch-only device has no keyboard or stick: device axes read 0.
  void setTouchOnly(bool on) { touchOnly_ = on; }

  // --- what backends feed (applied in the next frame's input step) ---------------------------
  void queueKey(Key key, bool down);
  void queueMouseButton(int button, bool down);
  void queuePointer(Vec2 position);
  // Mouse motion and wheel of this frame ("Mouse X", "Mouse Y", "Mouse ScrollWheel").
  void queueMouseDelta(Vec2 delta);
  void queueScroll(float amount);
  // Sets a device axis (gamepad stick, scripted value); it keeps its value until set again.
  void queueDeviceAxis(std::string_view name, float value);
  // A click on the object at this path (scripted input): in the next input step its active
  // components get onPointerDown, onPointerUp and onPointerClick. A missing object is logged.
  void queueClick(std::string path);

  // --- the on-screen joystick ----------------------------------------------------------------
  // The joystick writes its deflection every frame while its object is active, and clears it
  // when deactivated; while set it replaces the device's Horizontal/Vertical axes.
  void setJoystick(bool active, Vec2 value);
  bool joystickActive() const { return joystickActive_; }
  // The device's own value of a named axis (keyboard, gamepad, scripted), as getAxis gives it
  // while no joystick is active.
  float deviceAxis(std::string_view name) const;
  // Called at the end of every input step, after the queued events are applied, in the order
  // added. The on-screen joystick turns pointer drags into its axes here, so the physics step of
  // the same frame already sees them. The listener stays as long as the returned handle.
  using Listener = std::function<void(Input&)>;
  Subscription addListener(Listener listener) { return listeners_.subscribe(std::move(listener)); }

  // --- the system cursor ---------------------------------------------------------------------
  // Shown by default. A backend with a window installs a handler that shows or hides the real
  // cursor; it is called at once with the current state, then on every change.
  bool cursorVisible() const { return cursorVisible_; }
  void setCursorVisible(bool visible);
  using CursorHandler = std::function<void(bool visible)>;
  void setCursorHandler(CursorHandler handler);

  // Object paths clicked by script this frame (already delivered).
  const std::vector<std::string>& clicks() const { return clicks_; }

  void processInput(Engine& engine) override;
  // While the platform holds the game, a window's input goes on (a finger closes the ad); scripted
  // input waits for the game, so by default a held frame leaves the queue alone.
  void setLiveWhileHeld(bool on) { liveWhileHeld_ = on; }
  void heldFrame(Engine& engine, double /*realDelta*/) override {
    if (liveWhileHeld_) processInput(engine);
  }

 private:
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
  static bool valid(int button) { return button >= 0 && button < 3; }
  float keyboardAxis(std::string_view name) const;
  static void deliverClick(Engine& engine, const std::string& path);

 public:
  // An event as a backend queued it, before the input step applies it.
  struct Event {
    enum class Kind : std::uint8_t { Key, Mouse, Pointer, MouseDelta, Scroll, Axis, Click } kind;
    Key key = Key::Escape;
    int button = 0;
    bool down = false;
    Vec2 vec{0.0f};
    float value = 0.0f;
    std::string text;
  };
  // Sees every event the moment it is queued, in queue order, whichever backend queued it: the
  // play recorder's hook. Calling it must not change the input. An empty function removes it.
  using Tap = std::function<void(const Event&)>;
  void setTap(Tap tap) { tap_ = std::move(tap); }

 private:
  void enqueue(Event event);

  Tap tap_;
  std::vector<Event> queue_;
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  Vec2 pointer_{0.0f};
  Vec2 mouseDelta_{0.0f};
  float scroll_ = 0.0f;
  std::map<std::string, float, std::less<>> deviceAxes_;
  std::vector<std::string> clicks_;
  EventSource<Input&> listeners_;
  bool liveWhileHeld_ = false;
  bool joystickActive_ = false;
  Vec2 joystick_{0.0f};
  bool touchOnly_ = false;
  bool cursorVisible_ = true;
  CursorHandler cursorHandler_;
};

}  // namespace engine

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

// Where a pointer is in its press, as of this frame. A pointer is listed from the frame it goes
// down until the frame it lifts (Ended) or the platform takes it away (Cancelled: a call, a
// system gesture), which is its last listed frame.
enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Cancelled };
const char* touchPhaseName(TouchPhase phase);

// A pointer held on the screen: a finger, or the mouse while its left button is down.
struct Touch {
  int id = 0;           // stable from press to lift; Input::kPrimaryPointer is the primary pointer
  Vec2 position{0.0f};  // screen pixels, origin at the bottom left
  Vec2 delta{0.0f};     // moved since the last frame (0 in the frame it began)
  TouchPhase phase = TouchPhase::Stationary;
  // Went down in this frame. Usually with phase Began; a tap that went down and up between two
  // frames reads began with phase Ended, so it still presses and releases once.
  bool began = false;
  bool held() const { return phase != TouchPhase::Ended && phase != TouchPhase::Cancelled; }
};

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
  // The primary pointer (the mouse, or the first finger on the glass) in screen pixels, origin at
  // the bottom left; it keeps its place between presses. Held is the left mouse button.
  Vec2 pointerPosition() const { return pointer_; }
  bool pointerHeld() const { return mouseHeld_[0]; }

  // Every pointer pressed this frame, the primary one included while held, in the order they went
  // down. At most kMaxTouches at once; a press beyond that is ignored until one lifts.
  static constexpr int kPrimaryPointer = 0;
  static constexpr std::size_t kMaxTouches = 10;
  std::size_t touchCount() const { return touchCount_; }
  const Touch& touch(std::size_t i) const { return touches_[i].touch; }
  // The listed pointer with this id; nullptr once it is gone.
  const Touch* findTouch(int id) const;
  bool touchOnly() const { return touchOnly_; }
  // A touch-only device has no keyboard or stick: device axes read 0.
  void setTouchOnly(bool on) { touchOnly_ = on; }

  // --- what backends feed (applied in the next frame's input step) ---------------------------
  void queueKey(Key key, bool down);
  // The left button (0) presses and lifts the primary pointer; queuePointer moves it.
  void queueMouseButton(int button, bool down);
  void queuePointer(Vec2 position);
  // A pointer by id: Began presses it at `position`, Moved (or Stationary) moves it, Ended lifts
  // it there, Cancelled takes it away where it was (the position is unused) without a click.
  // kPrimaryPointer drives the same state as queuePointer and the left button. Ids are the
  // backend's own (0 and up); a press of a held id is a move, a move or lift of an unknown id is
  // ignored.
  void queueTouch(int id, TouchPhase phase, Vec2 position);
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
  // What a backend queued, as the input step will apply it.
  struct Event {
    enum class Kind : std::uint8_t { Key, Mouse, Pointer, MouseDelta, Scroll, Axis, Click, Touch } kind;
    Key key = Key::Escape;
    int button = 0;  // mouse button; pointer id for Touch
    bool down = false;
    Vec2 vec{0.0f};
    float value = 0.0f;
    std::string text;
    TouchPhase phase = TouchPhase::Began;
  };
  // Sees every event the moment it is queued, in queue order, whichever backend queued it: the
  // play recorder's hook. Calling it must not change the input. An empty function removes it.
  using Tap = std::function<void(const Event&)>;
  void setTap(Tap tap) { tap_ = std::move(tap); }

 private:
  // Every queued event goes through here, in order.
  void enqueue(Event event);

  Tap tap_;
  struct TouchSlot {
    Touch touch;
    Vec2 before{0.0f};  // where it was at the end of the last frame
  };
  TouchSlot* slotOf(int id);
  void pressPointer(int id, Vec2 at);
  void movePointer(int id, Vec2 to);
  void liftPointer(int id, Vec2 at, bool cancelled);
  void applyPrimaryButton(bool down, bool cancelled);
  void startTouchFrame();
  void finishTouchFrame();

  std::vector<Event> queue_;
  std::array<TouchSlot, kMaxTouches> touches_{};
  std::size_t touchCount_ = 0;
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

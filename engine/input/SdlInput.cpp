// SDL events to input queues.
#include "engine/input/SdlInput.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "engine/input/Input.h"

namespace engine {

// Translates SDL events into Input's queue calls, one event per call to handle, which returns true
// for events it consumes as input. Mouse and finger positions pass through toScreen, which needs
// the sizes recorded by followWindow or setSurfaceSize. The mouse and the fingers draw pointer ids
// from one pool: mousePointer_ and fingers_ record who holds which id until its release. A pad's
// left stick feeds the Horizontal and Vertical axes, and its buttons are queued as keys. The Input
// must outlive this object, whose destructor still calls it.
SdlInput::SdlInput(Input& input) : input_(input) {
  static_assert(std::tuple_size_v<decltype(fingers_)> == Input::kMaxTouches);
  // Fingers are read as fingers: no touches made up from the mouse. SDL's mouse copies of
  // fingers still come, marked with SDL_TOUCH_MOUSEID, and are skipped below.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // Remembered so that the destructor quits the subsystem only if this call started it.
  padInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (padInit_)
    for (int i = 0; i < SDL_NumJoysticks() && !pad_; ++i) openPad(i);
}

SdlInput::~SdlInput() {
  if (window_) input_.setCursorHandler({});
  // The pad has to be closed before its subsystem is shut down.
  if (pad_) SDL_GameControllerClose(pad_);
  if (padInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::openPad(int deviceIndex) {
  // One pad is followed at a time; others are ignored while it is open.
  if (pad_ || !SDL_IsGameController(deviceIndex)) return;
  pad_ = SDL_GameControllerOpen(deviceIndex);
}

void SdlInput::followWindow(SDL_Window* window) {
  const bool hadWindow = window_ != nullptr;
  window_ = window;
  if (!window) {
    // Input's handler is cleared only if a window was followed before.
    if (hadWindow) input_.setCursorHandler({});
    return;
  }
  input_.setCursorHandler([](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); });
  int w = 0, h = 0, pw = 0, ph = 0;
  SDL_GetWindowSize(window, &w, &h);
  SDL_GL_GetDrawableSize(window, &pw, &ph);
  // Without a usable drawable size, one window unit counts as one pixel.
  if (pw <= 0 || ph <= 0) {
    pw = w;
    ph = h;
  }
  setSurfaceSize({static_cast<float>(w), static_cast<float>(h)},
                 {static_cast<float>(pw), static_cast<float>(ph)});
}

void SdlInput::setSurfaceSize(Vec2 windowSize, Vec2 pixelSize) {
  // At least 1 each way, so toScreen never divides by zero.
  windowSize_ = glm::max(windowSize, Vec2(1.0f));
  pixelSize_ = glm::max(pixelSize, Vec2(1.0f));
}

Vec2 SdlInput::toScreen(float windowX, float windowY) const {
  // Scales window units to pixels and flips y to a bottom-left origin. In an 800x600 window with
  // 1600x1200 pixels, (100, 150) becomes (200, (600 - 150) * 2) = (200, 900).
  const Vec2 k = pixelSize_ / windowSize_;
  return {windowX * k.x, (windowSize_.y - windowY) * k.y};
}

std::optional<Key> SdlInput::keyOf(std::int32_t code) {
  switch (code) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return Key::Escape;  // a phone's back key is the game's back key
    case SDLK_p: return Key::P;
    case SDLK_w: return Key::W;
    case SDLK_a: return Key::A;
    case SDLK_s: return Key::S;
    case SDLK_d: return Key::D;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return Key::Return;
    case SDLK_TAB: return Key::Tab;
    case SDLK_BACKSPACE: return Key::Backspace;
    case SDLK_F1: return Key::F1;
    case SDLK_F2: return Key::F2;
    case SDLK_F12: return Key::F12;
    default: break;
  }
  // Digits are consecutive in both SDL's key codes and Key, so SDLK_7 gives Num0 + 7 = Num7.
  if (code >= SDLK_0 && code <= SDLK_9)
    return static_cast<Key>(static_cast<int>(Key::Num0) + (code - SDLK_0));
  return std::nullopt;
}

int SdlInput::buttonOf(std::uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
  }
}

void SdlInput::stick(float x, float y) {
  // The raw position is kept because SDL reports one axis per event, and the next event needs the
  // other half.
  stick_ = {x, y};
  // A radial dead zone, rescaled so the stick still reaches 1 at its edge.
  const float length = glm::length(stick_);
  Vec2 v(0.0f);
  // With a dead zone of 0.2, for example, a length of 0.6 becomes 0.4 / 0.8 = 0.5. The cap holds
  // corners, whose raw length can pass 1, to length 1.
  if (length > kStickDeadZone)
    v = stick_ / length * std::min(1.0f, (length - kStickDeadZone) / (1.0f - kStickDeadZone));
  // Both axes are sent each time, since a change in one alters the length that scales the other.
  input_.queueDeviceAxis("Horizontal", v.x);
  input_.queueDeviceAxis("Vertical", v.y);
}

bool SdlInput::fingerHolds(int id) const {
  for (std::size_t i = 0; i < fingerCount_; ++i)
    if (fingers_[i].pointer == id) return true;
  return false;
}

bool SdlInput::pointerInUse(int id) const {
  return mousePointer_ == id || fingerHolds(id);
}

int SdlInput::freePointer() const {
  // Small ids, reused once free, so recorded plays read 0, 1, 2 rather than SDL's own numbers.
  for (int id = Input::kPrimaryPointer; id <= static_cast<int>(Input::kMaxTouches); ++id)
    if (!pointerInUse(id)) return id;
  return -1;
}

int SdlInput::fingerIndex(std::int64_t touch, std::int64_t finger) const {
  // A finger id is matched together with its touch device, as it identifies a finger only within
  // that device.
  for (std::size_t i = 0; i < fingerCount_; ++i)
    if (fingers_[i].touch == touch && fingers_[i].finger == finger) return static_cast<int>(i);
  return -1;
}

void SdlInput::cancelFingers() {
  for (std::size_t i = 0; i < fingerCount_; ++i)
    input_.queueTouch(fingers_[i].pointer, TouchPhase::Cancelled, Vec2(0.0f));
  // Later motions and lifts of these fingers find no entry and are ignored.
  fingerCount_ = 0;
}

bool SdlInput::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // Auto-repeat is consumed without queueing anything.
      if (e.key.repeat) return true;
      if (const auto key = keyOf(e.key.keysym.sym)) input_.queueKey(*key, e.type == SDL_KEYDOWN);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return true;  // the finger itself is handled below
      const Vec2 at = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const int b = buttonOf(e.button.button);
      // While a finger is the primary pointer the mouse does not move it, and the left button
      // presses a pointer of its own.
      const bool fingerIsPrimary = fingerHolds(Input::kPrimaryPointer);
      // Tested before the finger check, so a mouse press that took its own id is also released on
      // that id, even if the primary finger has lifted meanwhile.
      if (b == 0 && mousePointer_ > 0) {
        input_.queueTouch(mousePointer_, down ? TouchPhase::Moved : TouchPhase::Ended, at);
        if (!down) mousePointer_ = -1;
        return true;
      }
      if (b == 0 && fingerIsPrimary) {
        // If no id is free the press is dropped, and mousePointer_ stays unset so that the release
        // does nothing either.
        if (down)
          if (const int id = freePointer(); id >= 0) {
            mousePointer_ = id;
            input_.queueTouch(id, TouchPhase::Began, at);
          }
        return true;
      }
      // The position is queued ahead of the button, because Input applies events in order and
      // presses at its current pointer.
      if (!fingerIsPrimary) input_.queuePointer(at);
      // Holding id 0 for the mouse makes a finger that lands now take id 1.
      if (b == 0) mousePointer_ = down ? Input::kPrimaryPointer : -1;
      if (b >= 0) input_.queueMouseButton(b, down);
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID) return true;
      const Vec2 at = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
      if (mousePointer_ > 0)
        input_.queueTouch(mousePointer_, TouchPhase::Moved, at);
      else if (!fingerHolds(Input::kPrimaryPointer))
        input_.queuePointer(at);
      const Vec2 k = pixelSize_ / windowSize_;
      // SDL's yrel grows downward, so it is negated: at a scale of 2, yrel -5 gives +10 before
      // kMouseAxisScale.
      input_.queueMouseDelta(
          Vec2(static_cast<float>(e.motion.xrel) * k.x, -static_cast<float>(e.motion.yrel) * k.y) *
          kMouseAxisScale);
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) return true;
      float notches = e.wheel.preciseY;
      // SDL marks reversed scrolling as flipped; negating restores the usual sign.
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
      input_.queueScroll(notches * kMouseAxisScale);
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Touches SDL makes up from the mouse are the mouse, already handled above.
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return true;
      // SDL gives finger positions as fractions of the window: (0.5, 0.25) in 800x600 is (400,
      // 150) before toScreen.
      const Vec2 at = toScreen(e.tfinger.x * windowSize_.x, e.tfinger.y * windowSize_.y);
      const int i = fingerIndex(e.tfinger.touchId, e.tfinger.fingerId);
      if (i < 0) {
        // A motion or lift of a finger not followed: pressed before the window had it, or one
        // beyond the pointers Input lists.
        if (e.type != SDL_FINGERDOWN || fingerCount_ == fingers_.size()) return true;
        const int id = freePointer();
        if (id < 0) return true;
        fingers_[fingerCount_++] = {e.tfinger.touchId, e.tfinger.fingerId, id};
        input_.queueTouch(id, TouchPhase::Began, at);
        return true;
      }
      const int id = fingers_[static_cast<std::size_t>(i)].pointer;
      // A repeated finger-down for a finger already followed is also sent as a move.
      if (e.type != SDL_FINGERUP) {
        input_.queueTouch(id, TouchPhase::Moved, at);
        return true;
      }
      input_.queueTouch(id, TouchPhase::Ended, at);
      // The last entry fills the gap. Order does not matter here, as each entry carries its own
      // pointer id.
      fingers_[static_cast<std::size_t>(i)] = fingers_[--fingerCount_];
      return true;
    }
    // An added event carries a device index, but a removed one carries an instance id, hence the
    // lookup below.
    case SDL_CONTROLLERDEVICEADDED: openPad(e.cdevice.which); return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
      if (pad_ && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_)) == e.cdevice.which) {
        SDL_GameControllerClose(pad_);
        pad_ = nullptr;
        // Input keeps an axis until it is set again, so the stick is centred or the last
        // deflection would persist.
        stick(0.0f, 0.0f);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
      // The raw range is -32768 to 32767, so the lowest value falls just below -1 and needs the
      // clamps below.
      const float v = static_cast<float>(e.caxis.value) / 32767.0f;
      // Pads report down as positive; the game's Vertical is up.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick(std::clamp(v, -1.0f, 1.0f), stick_.y);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) stick(stick_.x, std::clamp(-v, -1.0f, 1.0f));
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      std::optional<Key> key;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: key = Key::Up; break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = Key::Down; break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = Key::Left; break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = Key::Right; break;
        case SDL_CONTROLLER_BUTTON_A: key = Key::Return; break;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: key = Key::Escape; break;
        case SDL_CONTROLLER_BUTTON_START: key = Key::P; break;
        default: break;
      }
      // Buttons without a mapping are consumed but queue nothing.
      if (key) input_.queueKey(*key, down);
      return true;
    }
    case SDL_WINDOWEVENT:
      // Reads both sizes again, so that toScreen matches the resized window.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && window_) followWindow(window_);
      // The window will not hear these fingers lift; their presses end without a click.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancelFingers();
      return false;
    default: return false;
  }
}

}  // namespace engine

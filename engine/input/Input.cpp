// Input state; events queued between frames are applied together in the input step.
#include "engine/input/Input.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace engine {

// Backends' queue calls only append events; state changes when processInput replays them in
// arrival order. It clears the one-frame edges and sums, ages the touch list, applies each event
// and then works out touch deltas and phases. Scripted clicks go out after that and listeners run
// last, so both see finished state. Held keys, buttons, the pointer and device axes carry over
// between frames. The left button and touch id 0 share one path, which keeps mouse state and the
// touch list in step.
Input& Input::of(Engine& engine) {
  return engine.service<Input>();
}
Input* Input::find(Engine& engine) {
  return engine.findService<Input>();
}

namespace {
float clampAxis(float v) {
  return std::clamp(v, -1.0f, 1.0f);
}
}  // namespace

float Input::keyboardAxis(std::string_view name) const {
  // Either key of a side counts once, so D with Right is still 1, while A with D gives 1 - 1 = 0.
  auto pair = [&](Key neg1, Key neg2, Key pos1, Key pos2) {
    float v = 0.0f;
    if (held_[index(pos1)] || held_[index(pos2)]) v += 1.0f;
    if (held_[index(neg1)] || held_[index(neg2)]) v -= 1.0f;
    return v;
  };
  if (name == "Horizontal") return pair(Key::A, Key::Left, Key::D, Key::Right);
  if (name == "Vertical") return pair(Key::S, Key::Down, Key::W, Key::Up);
  return 0.0f;
}

float Input::getAxis(std::string_view name) const {
  // Names other than these two fall through, so the mouse axes still read while the joystick is
  // active.
  if (joystickActive_) {
    if (name == "Horizontal") return clampAxis(joystick_.x);
    if (name == "Vertical") return clampAxis(joystick_.y);
  }
  return deviceAxis(name);
}

float Input::deviceAxis(std::string_view name) const {
  // The mouse axes are sums over the frame, not deflections: they are returned unclamped, and
  // before the touch-only check.
  if (name == "Mouse X") return mouseDelta_.x;
  if (name == "Mouse Y") return mouseDelta_.y;
  if (name == "Mouse ScrollWheel") return scroll_;
  if (touchOnly_) return 0.0f;
  float value = keyboardAxis(name);
  // A key outranks the stored axis, which is used when the keys sum to 0. That includes opposite
  // keys: A and D held with a stored 0.4 read 0.4.
  if (auto it = deviceAxes_.find(name); it != deviceAxes_.end() && value == 0.0f) value = it->second;
  return clampAxis(value);
}

const char* touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began: return "began";
    case TouchPhase::Moved: return "moved";
    case TouchPhase::Stationary: return "stationary";
    case TouchPhase::Ended: return "ended";
    case TouchPhase::Cancelled: return "cancelled";
  }
  return "?";
}

void Input::enqueue(Event event) {
  // The tap must run before the move, while the event still owns its text. Events rejected by the
  // queue functions never reach it.
  if (tap_) tap_(event);
  queue_.push_back(std::move(event));
}

void Input::queueKey(Key key, bool down) {
  enqueue({Event::Kind::Key, key, 0, down, {}, 0.0f, {}});
}
void Input::queueMouseButton(int button, bool down) {
  // Key::Escape only fills the slot here and in the events below, as processInput reads the key
  // for Kind::Key alone. Buttons outside 0 to 2 are dropped here because processInput indexes its
  // arrays without a check.
  if (valid(button)) enqueue({Event::Kind::Mouse, Key::Escape, button, down, {}, 0.0f, {}});
}
void Input::queuePointer(Vec2 position) {
  enqueue({Event::Kind::Pointer, Key::Escape, 0, false, position, 0.0f, {}});
}
void Input::queueTouch(int id, TouchPhase phase, Vec2 position) {
  if (id < 0) return;
  enqueue({Event::Kind::Touch, Key::Escape, id, false, position, 0.0f, {}, phase});
}
void Input::queueMouseDelta(Vec2 delta) {
  enqueue({Event::Kind::MouseDelta, Key::Escape, 0, false, delta, 0.0f, {}});
}
void Input::queueScroll(float amount) {
  enqueue({Event::Kind::Scroll, Key::Escape, 0, false, {}, amount, {}});
}
void Input::queueDeviceAxis(std::string_view name, float value) {
  enqueue({Event::Kind::Axis, Key::Escape, 0, false, {}, value, std::string(name)});
}
void Input::queueClick(std::string path) {
  enqueue({Event::Kind::Click, Key::Escape, 0, false, {}, 0.0f, std::move(path)});
}

// The result points into touches_, whose slots shift in startTouchFrame, so it must not be kept
// across input steps.
const Touch* Input::findTouch(int id) const {
  for (std::size_t i = 0; i < touchCount_; ++i)
    if (touches_[i].touch.id == id) return &touches_[i].touch;
  return nullptr;
}

Input::TouchSlot* Input::slotOf(int id) {
  for (std::size_t i = 0; i < touchCount_; ++i)
    if (touches_[i].touch.id == id) return &touches_[i];
  return nullptr;
}

void Input::startTouchFrame() {
  // Lifted pointers had their last frame; the rest start this one where the last one left them.
  std::size_t kept = 0;
  // Compacts in place and keeps press order: ids 0, 3, 5 with 3 lifted become 0, 5. kept never
  // passes i, so no unread slot is overwritten.
  for (std::size_t i = 0; i < touchCount_; ++i) {
    if (!touches_[i].touch.held()) continue;
    TouchSlot& slot = touches_[kept++];
    slot = touches_[i];
    slot.touch.began = false;
    slot.touch.phase = TouchPhase::Stationary;
    slot.touch.delta = Vec2(0.0f);
    // finishTouchFrame measures this frame's delta from here.
    slot.before = slot.touch.position;
  }
  touchCount_ = kept;
}

void Input::pressPointer(int id, Vec2 at) {
  if (TouchSlot* slot = slotOf(id)) {
    slot->touch.position = at;
    // A press of a held id is only a move, so an id is never listed twice.
    if (slot->touch.held()) return;
    // Lifted and pressed again within one frame: one listing, down again.
    slot->touch.phase = TouchPhase::Began;
    slot->touch.began = true;
    return;
  }
  // Pointers lifted in this frame still occupy slots until the next startTouchFrame. Later moves
  // and lifts of a dropped press find no slot and do nothing.
  if (touchCount_ == kMaxTouches) return;
  TouchSlot& slot = touches_[touchCount_++];
  slot.touch = Touch{id, at, Vec2(0.0f), TouchPhase::Began, true};
  slot.before = at;
}

void Input::movePointer(int id, Vec2 to) {
  if (TouchSlot* slot = slotOf(id); slot && slot->touch.held()) slot->touch.position = to;
}

void Input::liftPointer(int id, Vec2 at, bool cancelled) {
  TouchSlot* slot = slotOf(id);
  // began is left as it is, so a press and lift in one frame ends as began with phase Ended.
  if (!slot || !slot->touch.held()) return;
  if (!cancelled) slot->touch.position = at;
  slot->touch.phase = cancelled ? TouchPhase::Cancelled : TouchPhase::Ended;
}

void Input::applyPrimaryButton(bool down, bool cancelled) {
  // Edges compare with the held state before this event, so mouseHeld_ is updated after them. A
  // repeated press sets no new edge. The press or lift lands at pointer_, which the caller must
  // have set already.
  if (down && !mouseHeld_[0]) mouseDown_[0] = true;
  if (!down && mouseHeld_[0]) mouseUp_[0] = true;
  mouseHeld_[0] = down;
  if (down)
    pressPointer(kPrimaryPointer, pointer_);
  else
    liftPointer(kPrimaryPointer, pointer_, cancelled);
}

void Input::finishTouchFrame() {
  for (std::size_t i = 0; i < touchCount_; ++i) {
    TouchSlot& slot = touches_[i];
    Touch& t = slot.touch;
    // The primary pointer is where the mouse ended the frame, as pointerPosition() reads.
    if (t.id == kPrimaryPointer) t.position = pointer_;
    // A pointer that began this frame keeps the phase it has, be it Began, Ended or Cancelled.
    if (t.began) {
      t.delta = Vec2(0.0f);
      continue;
    }
    // From (100, 50) to (103, 50) gives delta (3, 0) and Moved; a pointer that returns to its
    // start within the frame reads Stationary. Lifted pointers get a delta but keep their phase.
    t.delta = t.position - slot.before;
    if (t.held()) t.phase = t.delta == Vec2(0.0f) ? TouchPhase::Stationary : TouchPhase::Moved;
  }
}

void Input::setJoystick(bool active, Vec2 value) {
  joystickActive_ = active;
  joystick_ = active ? value : Vec2(0.0f);
}

void Input::setCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  if (cursorHandler_) cursorHandler_(visible);
}

void Input::setCursorHandler(CursorHandler handler) {
  cursorHandler_ = std::move(handler);
  if (cursorHandler_) cursorHandler_(cursorVisible_);
}

void Input::deliverClick(Engine& engine, const std::string& path) {
  SceneObject* target = engine.find(path);
  if (!target) {
    engine.log().error("input: click on '" + path + "': no such object");
    return;
  }
  if (!target->activeInHierarchy()) {
    engine.log().warning("input: click on '" + path + "': the object is inactive");
    return;
  }
  // Press, release and click, as a finger would; skip components that are not active and enabled.
  std::vector<Ref<Component>> receivers;
  // The receivers are listed up front, and each pass tests them again because an earlier handler
  // may have disabled one. All get onPointerDown before any gets onPointerUp.
  for (const auto& c : target->components()) receivers.emplace_back(c.get());
  for (auto& r : receivers)
    if (r && r->isActiveAndEnabled()) guardedCall(*r, "onPointerDown", [&] { r->onPointerDown(); });
  for (auto& r : receivers)
    if (r && r->isActiveAndEnabled()) guardedCall(*r, "onPointerUp", [&] { r->onPointerUp(); });
  for (auto& r : receivers)
    if (r && r->isActiveAndEnabled()) guardedCall(*r, "onPointerClick", [&] { r->onPointerClick(); });
}

void Input::processInput(Engine& engine) {
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  mouseDelta_ = Vec2(0.0f);
  scroll_ = 0.0f;
  clicks_.clear();
  startTouchFrame();
  for (const Event& e : queue_) {
    switch (e.kind) {
      case Event::Kind::Key: {
        const std::size_t i = index(e.key);
        // A press and release queued in the same frame set both down_ and up_ and leave held_
        // false.
        if (e.down && !held_[i]) down_[i] = true;
        if (!e.down && held_[i]) up_[i] = true;
        held_[i] = e.down;
        break;
      }
      case Event::Kind::Mouse: {
        const auto b = static_cast<std::size_t>(e.button);
        if (b == 0) {
          applyPrimaryButton(e.down, false);
          break;
        }
        if (e.down && !mouseHeld_[b]) mouseDown_[b] = true;
        if (!e.down && mouseHeld_[b]) mouseUp_[b] = true;
        mouseHeld_[b] = e.down;
        break;
      }
      case Event::Kind::Pointer:
        pointer_ = e.vec;
        movePointer(kPrimaryPointer, e.vec);
        break;
      case Event::Kind::Touch: {
        const bool press = e.phase == TouchPhase::Began;
        const bool lift = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
        // A cancelled pointer goes away where it was.
        if (e.button == kPrimaryPointer) {
          // pointer_ must be set first, since applyPrimaryButton presses and lifts there.
          if (e.phase != TouchPhase::Cancelled) pointer_ = e.vec;
          if (press || lift)
            applyPrimaryButton(press, e.phase == TouchPhase::Cancelled);
          else
            movePointer(kPrimaryPointer, e.vec);
        } else if (press) {
          pressPointer(e.button, e.vec);
        } else if (lift) {
          liftPointer(e.button, e.vec, e.phase == TouchPhase::Cancelled);
        } else {
          movePointer(e.button, e.vec);
        }
        break;
      }
      // Motion and scroll add up over the frame, so deltas of 2 and 3 read 5, while an axis keeps
      // the last value queued.
      case Event::Kind::MouseDelta: mouseDelta_ += e.vec; break;
      case Event::Kind::Scroll: scroll_ += e.value; break;
      case Event::Kind::Axis: deviceAxes_[e.text] = clampAxis(e.value); break;
      case Event::Kind::Click: clicks_.push_back(e.text); break;
    }
  }
  // Cleared before clicks and listeners run, so events they queue stay for the next input step.
  queue_.clear();
  finishTouchFrame();
  // Scripted clicks name their object; they reach it in the input step, before any start pass.
  for (const std::string& path : clicks_) deliverClick(engine, path);
  listeners_.emit(*this);
}

}  // namespace engine

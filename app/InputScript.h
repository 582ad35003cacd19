// A timeline of scripted input for headless runs: per frame, axis values, key presses and
// releases, pointer moves and presses (several pointers, by id, with touch phases), mouse
// movement, wheel turns and clicks on objects by path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/ShortText.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"

namespace app {

struct InputEvent {
  enum class Kind : std::uint8_t {
    Axis,
    KeyDown,
    KeyUp,
    Click,
    Pointer,
    MouseDown,
    MouseUp,
    Scroll,
    Touch,
    MouseDelta
  };
  std::uint64_t frame = 0;
  Kind kind = Kind::Axis;
  std::string name;  // axis name or object path
  engine::Key key = engine::Key::Escape;
  float value = 0.0f;
  engine::Vec2 position{0.0f};  // a pointer's place, or a mouse delta
  int button = 0;
  int pointer = engine::Input::kPrimaryPointer;  // a touch's pointer id
  engine::TouchPhase phase = engine::TouchPhase::Moved;
};

class InputScriptError : public std::runtime_error {
 public:
  // The message quotes what the file holds, shortened (a key may be kilobytes long).
  explicit InputScriptError(const std::string& message) : std::runtime_error(engine::shortText(message)) {}
};

class InputScript {
 public:
  // Pointer ids a script may name; 0 is the primary pointer (the mouse, or the first finger).
  static constexpr int kMaxPointerId = 255;

  // Parses {"events": [...]}; throws InputScriptError naming the file, the event and the problem.
  static InputScript parse(const std::string& text, const std::string& label);
  static InputScript read(const std::filesystem::path& file);

  // Queues the events of `frame` (1 = the first frame) into the input state.
  void feed(std::uint64_t frame, engine::Input& input) const;
  const std::vector<InputEvent>& events() const { return events_; }

 private:
  std::vector<InputEvent> events_;  // sorted by frame, file order within a frame
};

}  // namespace app

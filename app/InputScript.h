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

namespace engine {
class Engine;
}  // namespace engine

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

// A change of the device the game runs on, at the start of a frame: the simulated network's mode,
// the screen's size in pixels, or its orientation.
struct PlatformEvent {
  enum class Kind : std::uint8_t { Network, ScreenSize, Orientation };
  std::uint64_t frame = 0;
  Kind kind = Kind::Network;
  std::string name;  // network: "online", "offline", "slow"; orientation: "portrait", "landscape"
  int width = 0;
  int height = 0;
};

// The largest screen side a script may ask for, in pixels.
inline constexpr int kMaxScriptedScreenSide = 16384;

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

  // Applies the platform changes of `frame` before its step: the network (a run on the machine's
  // own network switches to a simulated one) and the screen (with a window, the window follows).
  void feedPlatform(std::uint64_t frame, engine::Engine& engine) const;
  const std::vector<PlatformEvent>& platformEvents() const { return platform_; }

 private:
  std::vector<InputEvent> events_;       // sorted by frame, file order within a frame
  std::vector<PlatformEvent> platform_;  // the same
};

}  // namespace app

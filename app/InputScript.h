// A timeline of scripted input for headless runs: per frame, axis values, key presses and
// releases, pointer moves and presses (several pointers, by id, with touch phases), mouse
// movement, wheel turns and clicks on objects by path. A recording of a play (`--record`) is the
// same format with a version, its start options, every frame's time and state checkpoints.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/RunOptions.h"
#include "engine/core/Math.h"
#include "engine/core/ShortText.h"
#include "engine/input/Input.h"
#include "engine/input/Key.h"

namespace engine {
class Engine;
class JsonDocument;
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

// What a recording says about how its play started: everything a replay needs to start the same.
struct RecordingStart {
  std::string scene;             // as the run was given it (build index, name or file)
  std::string sceneDigest;       // of the start scene's parsed files (sceneDigest in StateChecksum.h)
  std::vector<PrefValue> prefs;  // the --pref values, already part of `store`
  std::vector<PrefValue> store;  // the progress store as the first frame found it
  std::string device;            // device profile
  int screenWidth = 0;           // the screen in pixels when the first frame ran
  int screenHeight = 0;
  bool window = false;     // played in a window: input went on while an ad held the game
  bool touchOnly = false;  // device axes read 0
  std::string network;     // "online", "offline", "slow"; empty: the machine's own
  std::optional<int> pingMs;
  double adsFill = 1.0;
  double adsShowFailure = 0.0;
  double adPacing = 0.0;
  std::uint64_t adSeed = 1;
  std::string analyticsDeps;                 // empty: checked for real
  std::optional<std::uint64_t> randomInput;  // the seed that made the input (it is all recorded)
};

struct Recording {
  struct Checkpoint {
    std::uint64_t frame = 0;
    std::uint64_t checksum = 0;  // stateChecksum after that frame
  };
  struct ScreenSize {
    std::uint64_t frame = 0;  // from this frame on
    int width = 0;
    int height = 0;
  };
  std::string game;  // the version that recorded it ("sightline 0.1")
  RecordingStart start;
  std::vector<double> dts;  // real frame time of frame f at f - 1
  std::vector<Checkpoint> checkpoints;
  std::vector<ScreenSize> screens;
  // The file ended without its close (the game was killed): only its whole frames are kept.
  bool truncated = false;
  std::uint64_t frames() const { return dts.size(); }
  // The recorded checksum after `frame`, if that frame was a checkpoint.
  const Checkpoint* checkpointAt(std::uint64_t frame) const;
  // The screen size frame `frame` runs with (the start's until a change).
  std::pair<int, int> screenAt(std::uint64_t frame) const;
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

  // Parses {"events": [...]}, or a recording ({"version": 1, ...}); throws InputScriptError naming the
  // file, the event and the problem. A recording cut short after a whole frame is kept up to there
  // (recording()->truncated says so); one cut inside its first frame or its opening is refused.
  static InputScript parse(const std::string& text, const std::string& label);
  static InputScript read(const std::filesystem::path& file);

  // Queues the events of `frame` (1 = the first frame) into the input state.
  void feed(std::uint64_t frame, engine::Input& input) const;
  const std::vector<InputEvent>& events() const { return events_; }

  // Applies the platform changes of `frame` before its step: the network (a run on the machine's
  // own network switches to a simulated one) and the screen (with a window, the window follows).
  void feedPlatform(std::uint64_t frame, engine::Engine& engine) const;
  const std::vector<PlatformEvent>& platformEvents() const { return platform_; }

  // Set for a recording.
  const std::optional<Recording>& recording() const { return recording_; }

 private:
  static InputScript fromDocument(const engine::JsonDocument& doc, const std::string& label);

  std::vector<InputEvent> events_;       // sorted by frame, file order within a frame
  std::vector<PlatformEvent> platform_;  // the same
  std::optional<Recording> recording_;
};

}  // namespace app

// A timeline of scripted input for headless runs: per frame, axis values, key presses and
// releases, pointer moves and clicks on objects by path. A recording of a play (`--record`) is the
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
    MouseDelta,
    Touch  // recordings only: the pointer `button` (its id) in `phase` at `position`
  };
  std::uint64_t frame = 0;
  Kind kind = Kind::Axis;
  std::string name;  // axis name or object path
  engine::Key key = engine::Key::Escape;
  float value = 0.0f;
  engine::Vec2 position{0.0f};  // pointer position, or mouse motion for MouseDelta
  int button = 0;
  engine::TouchPhase phase = engine::TouchPhase::Began;
};

// What a recording says about how its play started: everything a replay needs to start the same.
struct RecordingStart {
  std::string scene;             // as the run was given it (build index, name or file)
  std::string sceneDigest;       // of the start scene's parsed files (sceneDigest in PlayRecorder.h)
  std::vector<PrefValue> prefs;  // the --pref values, already part of `store`
  std::vector<PrefValue> store;  // the progress store as the first frame found it
  std::string device;            // device profile
  int screenWidth = 0;           // the screen in pixels when the first frame ran
  int screenHeight = 0;
  bool window = false;     // played in a window: input went on while an ad held the game
  bool touchOnly = false;  // device axes read 0
  std::string network;     // "online", "offline", "slow"; empty: the machine's own
  double adsFill = 1.0;
  double adPacing = 0.0;
  std::uint64_t adSeed = 1;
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

class InputScriptError : public std::runtime_error {
 public:
  // The message quotes what the file holds, shortened (a key may be kilobytes long).
  explicit InputScriptError(const std::string& message) : std::runtime_error(engine::shortText(message)) {}
};

class InputScript {
 public:
  // Parses {"events": [...]}, or a recording ({"version": 1, ...}); throws InputScriptError naming the
  // file, the event and the problem. A recording cut short after a whole frame is kept up to there
  // (recording()->truncated says so); one cut inside its first frame or its header is refused.
  static InputScript parse(const std::string& text, const std::string& label);
  static InputScript read(const std::filesystem::path& file);

  // Queues the events of `frame` (1 = the first frame) into the input state.
  void feed(std::uint64_t frame, engine::Input& input) const;
  const std::vector<InputEvent>& events() const { return events_; }
  // Set for a recording.
  const std::optional<Recording>& recording() const { return recording_; }

 private:
  static InputScript fromDocument(const engine::JsonDocument& doc, const std::string& label);

  std::vector<InputEvent> events_;  // sorted by frame, file order within a frame
  std::optional<Recording> recording_;
};

}  // namespace app

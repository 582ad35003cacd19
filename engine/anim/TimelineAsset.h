// A cut-scene as data: a duration and tracks that switch objects on and off, move them along
// keys, and run calls at given times. Tracks name their objects; a player binds the names.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/ShortText.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// A timeline description that cannot be used; the message names the timeline and the track.
class TimelineError : public std::runtime_error {
 public:
  // The message quotes what the file holds, shortened (a key may be kilobytes long).
  explicit TimelineError(const std::string& message) : std::runtime_error(engine::shortText(message)) {}
};

// The object is active while the time lies in one of its [start, end) clips, inactive otherwise.
struct TimelineActivationTrack {
  struct Clip {
    double start = 0.0;
    double end = 0.0;
  };
  std::string target;
  std::vector<Clip> clips;
};

// Local pose keys, interpolated linearly (rotations along the shortest arc). Before the first key
// the first holds, after the last the last. Only the channels the track animates are written.
struct TimelineTransformTrack {
  struct Key {
    double time = 0.0;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
  };
  std::string target;
  bool animatesPosition = true;
  bool animatesRotation = false;
  bool animatesScale = false;
  std::vector<Key> keys;  // sorted by time
};

// At `time`, runs its calls in order: an operation of a component type on the named object, as
// an event list of a scene does ("SceneObject" / "setActive" with a bool switches the object).
struct TimelineSignal {
  struct Call {
    std::string target;
    std::string component;
    std::string op;
    Arg arg;
  };
  double time = 0.0;
  std::vector<Call> calls;
};

class TimelineAsset : public Asset {
 public:
  explicit TimelineAsset(std::string name, double length = 0.0) : Asset(std::move(name)), duration(length) {}

  // {"duration": s, "tracks": [{"type": "activation", "target": "Cam", "clips": [[0, 2]]},
  //  {"type": "transform", "target": "Cam", "keys": [{"time": 0, "position": [x, y, z],
  //   "rotation": [ex, ey, ez], "scale": [x, y, z]}, ...]},
  //  {"type": "signal", "time": 1.5, "calls": [{"target": "Dummy", "component": "T", "op": "f", "arg": v}]}]}
  // Throws TimelineError naming the timeline, the track and what is wrong.
  static std::shared_ptr<TimelineAsset> fromJson(const std::string& name, const nlohmann::json& json);
  // Parses JSON text in the format above (strictly: no duplicate keys, bounded nesting); `label`
  // names the text in messages. Throws TimelineError.
  static std::shared_ptr<TimelineAsset> parse(const std::string& text, const std::string& name,
                                              const std::string& label);
  // Reads a file in the format above; the timeline is named after the file's stem.
  static std::shared_ptr<TimelineAsset> readFile(const std::filesystem::path& file);

  // Keeps the invariants the player relies on: keys and signals sorted by time.
  void addActivation(TimelineActivationTrack track) { activations.push_back(std::move(track)); }
  void addTransform(TimelineTransformTrack track);
  void addSignal(TimelineSignal signal);

  double duration = 0.0;  // seconds; playback ends here
  std::vector<TimelineActivationTrack> activations;
  std::vector<TimelineTransformTrack> transforms;
  std::vector<TimelineSignal> signals;  // sorted by time
};

}  // namespace engine

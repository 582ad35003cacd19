// A state machine for figures' animation, as data: parameters, states with clip lengths and
// events at clip times, and transitions on conditions. Written as a plain description (in code
// or JSON), then checked and resolved once into the asset components play.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/ShortText.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// A controller description that cannot be used; the message names the controller and the entry.
class AnimatorControllerError : public std::runtime_error {
 public:
  // The message quotes what the file holds, shortened (a key may be kilobytes long).
  explicit AnimatorControllerError(const std::string& message)
      : std::runtime_error(engine::shortText(message)) {}
};

enum class AnimatorParameterType : std::uint8_t { Float, Int, Bool, Trigger };
std::string_view toString(AnimatorParameterType type);

// If / IfNot test bools and triggers; Greater / Less floats and ints; Equals / NotEqual ints.
enum class AnimatorConditionMode : std::uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

// Transitions "from" this name apply in every state (except the state they lead to).
inline constexpr const char* kAnyState = "*";

struct AnimatorParameterDef {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultValue = 0.0f;  // bools and triggers: non-zero is set; ints: rounded
};

// At `time` seconds into the state's clip, the operation `function` (with `arg`) is called on
// the controller's object: every component that has it (a named message), then any event list
// the controller binds to that name.
struct AnimationEventDef {
  float time = 0.0f;
  std::string function;
  Arg arg;
};

struct AnimatorStateDef {
  std::string name;
  float length = 1.0f;  // the clip's length in seconds; 0 for a state without a clip
  float speed = 1.0f;   // playback rate of the clip
  bool loop = false;
  std::vector<AnimationEventDef> events;
};

struct AnimatorConditionDef {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
};

// Taken when every condition holds and, with an exit time, once the state's normalised time
// (clip time / length, counting loops) has reached it. Taking it consumes the triggers it tests.
struct AnimatorTransitionDef {
  std::string from;  // a state name or kAnyState
  std::string to;
  std::vector<AnimatorConditionDef> conditions;
  std::optional<float> exitTime;
};

struct AnimatorControllerDef {
  std::vector<AnimatorParameterDef> parameters;
  std::vector<AnimatorStateDef> states;
  std::vector<AnimatorTransitionDef> transitions;
  std::string defaultState;  // empty: the first state
};

class AnimatorControllerAsset : public Asset {
 public:
  struct Condition {
    int parameter;
    AnimatorConditionMode mode;
    float threshold;
  };
  struct Transition {
    int from;  // -1: any state
    int to;
    std::vector<Condition> conditions;
    bool hasExitTime;
    float exitTime;
  };
  struct State {
    AnimatorStateDef def;
    std::vector<int> transitions;  // indices into transitions(), own ones after the any-state ones
  };

  // Checks the description: unique names, known states and parameters, conditions that fit the
  // parameter's type, events within the clip, a way out of every transition. Throws
  // AnimatorControllerError naming the controller and the entry.
  static std::shared_ptr<AnimatorControllerAsset> create(std::string name, AnimatorControllerDef def);
  // {"parameters": [{"name": "isRun", "type": "trigger"}, {"name": "Speed", "type": "float",
  //   "default": 0}], "defaultState": "Idle",
  //  "states": [{"name": "Kick", "length": 1.2, "speed": 1, "loop": false,
  //              "events": [{"time": 0.6, "function": "KickAction", "arg": 1}]}],
  //  "transitions": [{"from": "*", "to": "Kick", "exitTime": 0.9,
  //                   "conditions": [{"parameter": "isKick"}, {"parameter": "Speed",
  //                                   "mode": "greater", "threshold": 0.1}]}]}
  // Condition modes: "if" (the default), "ifNot", "greater", "less", "equals", "notEqual".
  static std::shared_ptr<AnimatorControllerAsset> fromJson(std::string name, const nlohmann::json& json);
  // Parses JSON text in the format above (strictly: no duplicate keys, bounded nesting); `label`
  // names the text in messages. Throws AnimatorControllerError.
  static std::shared_ptr<AnimatorControllerAsset> parse(const std::string& text, std::string name,
                                                        const std::string& label);
  // Reads a file in the format above; the controller is named after the file's stem.
  static std::shared_ptr<AnimatorControllerAsset> readFile(const std::filesystem::path& file);

  const std::vector<AnimatorParameterDef>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  int defaultState() const { return defaultState_; }
  // -1 when there is none of that name.
  int findState(std::string_view name) const;
  int findParameter(std::string_view name) const;

 private:
  explicit AnimatorControllerAsset(std::string name) : Asset(std::move(name)) {}

  std::vector<AnimatorParameterDef> parameters_;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
  int defaultState_ = 0;
};

}  // namespace engine

// Plays an animator controller on a figure: keeps its parameters, follows its transitions, runs
// the clip time of the current state and calls the operations its clip events name. The current
// state and the parameters are reflected fields, so state dumps show them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/core/Component.h"
#include "engine/core/EventList.h"
#include "engine/core/FieldCodec.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

// Parameter values by name, as dumps show them: {"isRun": false, "Speed": 0.5}. A scene may give
// starting values in the same form; they are checked against the controller when it starts.
struct AnimatorParameters {
  struct Value {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float f = 0.0f;
    int i = 0;
    bool b = false;  // bools and triggers
  };
  std::vector<Value> values;
  std::vector<std::pair<std::string, Json>> initial;
};

template <>
struct FieldCodec<AnimatorParameters> {
  static const char* typeName() { return "animator parameters"; }
  static void read(const Json& v, AnimatorParameters& out, LoadContext& ctx);
  static Json write(const AnimatorParameters& v);
};

// Event lists run by clip events, by the event's function name: {"KickAction": [calls...]}. They
// let a clip event reach components on other objects.
struct AnimationEventBindings {
  std::vector<std::pair<std::string, EventList>> lists;
  const EventList* find(std::string_view function) const;
};

template <>
struct FieldCodec<AnimationEventBindings> {
  static const char* typeName() { return "animation event bindings"; }
  static void read(const Json& v, AnimationEventBindings& out, LoadContext& ctx);
  static Json write(const AnimationEventBindings& v);
};

class AnimationController : public Component {
 public:
  static constexpr const char* kTypeName = "AnimationController";
  static void describe(TypeBuilder<AnimationController>& t);

  std::shared_ptr<AnimatorControllerAsset> controller;
  float playbackSpeed = 1.0f;  // multiplies scaled frame time
  // Off (the default): coming back from disabled starts over in the default state with the
  // controller's default parameters (and the scene's starting values).
  bool keepStateOnDisable = false;
  AnimationEventBindings events;
  // Written by the controller; scene values for these are overwritten.
  std::string state;
  float stateTime = 0.0f;  // seconds of clip time since the state was entered
  AnimatorParameters parameters;

  // Parameters by name. An unknown name or a value of the wrong type is ignored with a warning
  // (once per name); reads of those give 0 / false.
  void setFloat(std::string_view name, float value);
  void setInt(std::string_view name, int value);
  void setBool(std::string_view name, bool value);
  // Stays set until a transition that tests it is taken, or resetTrigger.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  float getFloat(std::string_view name) const;
  int getInt(std::string_view name) const;
  bool getBool(std::string_view name) const;
  bool getTrigger(std::string_view name) const;
  bool hasParameter(std::string_view name) const;

  // Enters the named state at once, at clip time 0 (a warning when there is none).
  void play(std::string_view stateName);
  bool isInState(std::string_view stateName) const { return state == stateName; }
  // Clip time over clip length, counting loops (2.5: half way through the third loop); 1 for a
  // state without a clip.
  float normalizedTime() const;
  // Switches to another controller, starting it from its default state and parameters.
  void setController(std::shared_ptr<AnimatorControllerAsset> asset);
  // Moves on by `seconds` of clip time: at most one transition, then the clip time and the events
  // it passes. The per-frame step calls it with scaled frame time times playbackSpeed.
  void advance(float seconds);

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  AnimatorParameters::Value* find(std::string_view name, AnimatorParameterType type, const char* use);
  const AnimatorParameters::Value* findConst(std::string_view name, AnimatorParameterType type) const;
  bool ensureStarted();
  void restart();
  void enter(int stateIndex);
  bool holds(const AnimatorControllerAsset::Transition& t) const;
  void fireEvents(double from, double to);
  bool firstTime(std::string_view kind, std::string_view name) const;
  void warn(const std::string& text) const;

  const AnimatorControllerAsset* startedFor_ = nullptr;
  int current_ = -1;
  double time_ = 0.0;  // clip time in the current state, counting loops
  std::uint64_t entries_ = 0;
  bool fresh_ = false;  // entered, and not advanced since
  bool restartOnEnable_ = false;
  mutable std::vector<std::pair<std::string, std::string>> warned_;
};

}  // namespace engine

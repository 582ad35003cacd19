// The controller's step: transitions on the parameters, then clip time and the events it passes.
// Transitions look at the time the frame starts with, so an exit time is honoured in the frame
// after the clip reaches it; events on a newly entered state at time 0 fire in the frame of entry.
#include "engine/anim/AnimationController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace engine {

// --- field codecs ---------------------------------------------------------------------------

void FieldCodec<AnimatorParameters>::read(const Json& v, AnimatorParameters& out, LoadContext&) {
  if (!v.is_object()) detail::wrongType(v, "parameters {\"name\": value}");
  // Fills `initial` and leaves `values` alone. The values stay raw JSON here because their types
  // can be checked only once restart() has a controller to compare them with.
  out.initial.clear();
  for (const auto& [name, value] : v.items()) {
    if (!value.is_boolean() && !value.is_number())
      throw FieldError("parameter '" + name + "': expected a bool or a number, got " + value.dump());
    out.initial.emplace_back(name, value);
  }
}

// Writes the live `values`, not the `initial` list that read() fills, so a component that has not
// started gives an empty object.
Json FieldCodec<AnimatorParameters>::write(const AnimatorParameters& v) {
  Json o = Json::object();
  for (const auto& p : v.values) {
    switch (p.type) {
      case AnimatorParameterType::Float: o[p.name] = detail::writeFloat(static_cast<double>(p.f)); break;
      case AnimatorParameterType::Int: o[p.name] = p.i; break;
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger: o[p.name] = p.b; break;
    }
  }
  return o;
}

// Null means there is no entry for the name. An entry with an empty call list still gives a
// pointer, which fireEvents() counts as handled and does not warn about.
const EventList* AnimationEventBindings::find(std::string_view function) const {
  for (const auto& [name, list] : lists)
    if (name == function) return &list;
  return nullptr;
}

void FieldCodec<AnimationEventBindings>::read(const Json& v, AnimationEventBindings& out, LoadContext& ctx) {
  if (!v.is_object()) detail::wrongType(v, "event bindings {\"function\": [calls]}");
  // Built on the side and moved into place at the end, so a bad entry throws and leaves `out` as
  // it was.
  AnimationEventBindings result;
  for (const auto& [name, calls] : v.items()) {
    EventList list;
    try {
      FieldCodec<EventList>::read(calls, list, ctx);
    } catch (const FieldError& e) {
      throw FieldError("event '" + name + "': " + e.what());
    }
    result.lists.emplace_back(name, std::move(list));
  }
  out = std::move(result);
}

Json FieldCodec<AnimationEventBindings>::write(const AnimationEventBindings& v) {
  Json o = Json::object();
  for (const auto& [name, list] : v.lists) o[name] = FieldCodec<EventList>::write(list);
  return o;
}

// --- the component --------------------------------------------------------------------------

void AnimationController::describe(TypeBuilder<AnimationController>& t) {
  t.field("controller", &AnimationController::controller)
      .field("playbackSpeed", &AnimationController::playbackSpeed)
      .field("keepStateOnDisable", &AnimationController::keepStateOnDisable)
      .field("events", &AnimationController::events)
      .field("state", &AnimationController::state)
      .field("stateTime", &AnimationController::stateTime)
      .field("parameters", &AnimationController::parameters)
      .op("setTrigger", &AnimationController::setTrigger)
      .op("resetTrigger", &AnimationController::resetTrigger)
      .op("play", &AnimationController::play);
}

// True the first time a kind and name come together, false from then on. The kind keeps a state
// and a parameter of the same name apart.
bool AnimationController::firstTime(std::string_view kind, std::string_view name) const {
  // Looked up before any text is built: a caller repeating a bad name every frame costs nothing.
  for (const auto& [k, n] : warned_)
    if (k == kind && n == name) return false;
  warned_.emplace_back(std::string(kind), std::string(name));
  return true;
}

void AnimationController::warn(const std::string& text) const {
  engine().log().warning("AnimationController on '" + object().path() + "': " + text);
}

// Starts lazily by comparing the held asset with the one last started. `controller` is a public
// field and may be assigned without setController(); the next call here notices the change and
// restarts.
bool AnimationController::ensureStarted() {
  if (!controller) return false;
  if (startedFor_ != controller.get()) restart();
  return true;
}

void AnimationController::restart() {
  startedFor_ = controller.get();
  parameters.values.clear();
  if (!controller) {
    current_ = -1;
    state.clear();
    return;
  }
  // Values go in at the same index as the asset's parameters. holds() and advance() index
  // `parameters.values` with a condition's parameter number, so this order must be kept.
  for (const auto& def : controller->parameters()) {
    AnimatorParameters::Value v;
    v.name = def.name;
    v.type = def.type;
    // One default fills all three forms: 2.6 gives f = 2.6, i = 3 and b = true; 0 gives 0, 0 and
    // false. The type decides which is read later.
    v.f = def.defaultValue;
    v.i = static_cast<int>(std::lround(def.defaultValue));
    v.b = def.defaultValue != 0.0f;
    parameters.values.push_back(std::move(v));
  }
  for (const auto& [name, value] : parameters.initial) {
    // Captured by name: clang 14 cannot capture a structured binding in a lambda.
    auto it = std::find_if(parameters.values.begin(), parameters.values.end(),
                           [&wanted = name](const auto& p) { return p.name == wanted; });
    if (it == parameters.values.end()) {
      engine().log().error("AnimationController on '" + object().path() + "': the scene sets parameter '" +
                           name + "', which controller '" + controller->name() + "' does not have");
      continue;
    }
    // There is no conversion between kinds: a flag takes true or false but not 1, an Int takes 3
    // but not 3.0, a Float takes either number. On a mismatch the controller's default stays.
    const bool isFlag = it->type == AnimatorParameterType::Bool || it->type == AnimatorParameterType::Trigger;
    const bool fits =
        isFlag ? value.is_boolean()
               : (it->type == AnimatorParameterType::Int ? value.is_number_integer() : value.is_number());
    if (!fits) {
      engine().log().error("AnimationController on '" + object().path() + "': parameter '" + name +
                           "' is a " + std::string(toString(it->type)) + ", the scene gives " + value.dump());
      continue;
    }
    if (isFlag) it->b = value.get<bool>();
    if (it->type == AnimatorParameterType::Int) it->i = value.get<int>();
    if (it->type == AnimatorParameterType::Float) it->f = value.get<float>();
  }
  enter(controller->defaultState());
}

// Resets the clock but fires nothing itself; `fresh_` tells the next advance() to include events
// at time 0. `entries_` counts up even when the same state is entered again, so fireEvents() can
// notice a re-entry that the index alone would hide. The index is not checked here.
void AnimationController::enter(int stateIndex) {
  current_ = stateIndex;
  time_ = 0.0;
  fresh_ = true;
  stateTime = 0.0f;
  state = controller->states()[static_cast<std::size_t>(stateIndex)].def.name;
  ++entries_;
}

void AnimationController::setController(std::shared_ptr<AnimatorControllerAsset> asset) {
  controller = std::move(asset);
  restart();
}

void AnimationController::awake() {
  ensureStarted();
}

void AnimationController::onEnable() {
  if (restartOnEnable_) restart();
  restartOnEnable_ = false;
}

// keepStateOnDisable is read at the moment of disabling, so changing it while disabled does not
// affect the coming enable. When it is off, parameters set in the meantime are lost in that
// restart.
void AnimationController::onDisable() {
  restartOnEnable_ = !keepStateOnDisable;
}

void AnimationController::update() {
  advance(engine().time().deltaTime() * playbackSpeed);
}

// --- parameters -----------------------------------------------------------------------------

AnimatorParameters::Value* AnimationController::find(std::string_view name, AnimatorParameterType type,
                                                     const char* use) {
  // Starting here lets a caller set parameters before awake(): the controller starts first, and
  // awake() then finds it running and does not reset the value.
  if (!ensureStarted()) {
    if (firstTime("controller", ""))
      warn("it has no controller; " + std::string(use) + "('" + std::string(name) + "') is ignored");
    return nullptr;
  }
  for (auto& p : parameters.values) {
    if (p.name != name) continue;
    if (p.type == type) return &p;
    if (firstTime("parameter", name))
      warn("parameter '" + std::string(name) + "' is a " + std::string(toString(p.type)) + ", not a " +
           std::string(toString(type)));
    return nullptr;
  }
  if (firstTime("parameter", name))
    warn("controller '" + controller->name() + "' has no parameter '" + std::string(name) + "'");
  return nullptr;
}

const AnimatorParameters::Value* AnimationController::findConst(std::string_view name,
                                                                AnimatorParameterType type) const {
  // Being const, this cannot start the controller, and it does not warn. Before the start `values`
  // is empty, so the getters fall back to 0 or false.
  for (const auto& p : parameters.values)
    if (p.name == name && p.type == type) return &p;
  return nullptr;
}

void AnimationController::setFloat(std::string_view name, float value) {
  if (auto* p = find(name, AnimatorParameterType::Float, "setFloat")) p->f = value;
}
void AnimationController::setInt(std::string_view name, int value) {
  if (auto* p = find(name, AnimatorParameterType::Int, "setInt")) p->i = value;
}
void AnimationController::setBool(std::string_view name, bool value) {
  if (auto* p = find(name, AnimatorParameterType::Bool, "setBool")) p->b = value;
}
void AnimationController::setTrigger(std::string_view name) {
  auto* p = find(name, AnimatorParameterType::Trigger, "setTrigger");
  if (!p) return;
  p->b = true;
  Log& log = engine().log();
  if (log.debugEnabled()) log.debug("Animator on '" + object().path() + "': trigger '" + p->name + "' set");
}
void AnimationController::resetTrigger(std::string_view name) {
  if (auto* p = find(name, AnimatorParameterType::Trigger, "resetTrigger")) p->b = false;
}
float AnimationController::getFloat(std::string_view name) const {
  const auto* p = findConst(name, AnimatorParameterType::Float);
  return p ? p->f : 0.0f;
}
int AnimationController::getInt(std::string_view name) const {
  const auto* p = findConst(name, AnimatorParameterType::Int);
  return p ? p->i : 0;
}
bool AnimationController::getBool(std::string_view name) const {
  const auto* p = findConst(name, AnimatorParameterType::Bool);
  return p && p->b;
}
bool AnimationController::getTrigger(std::string_view name) const {
  const auto* p = findConst(name, AnimatorParameterType::Trigger);
  return p && p->b;
}
bool AnimationController::hasParameter(std::string_view name) const {
  return std::any_of(parameters.values.begin(), parameters.values.end(),
                     [&](const auto& p) { return p.name == name; });
}

// --- states ---------------------------------------------------------------------------------

void AnimationController::play(std::string_view stateName) {
  if (!ensureStarted()) {
    if (firstTime("controller", ""))
      warn("it has no controller; play('" + std::string(stateName) + "') is ignored");
    return;
  }
  const int index = controller->findState(stateName);
  if (index < 0) {
    if (firstTime("state", stateName))
      warn("controller '" + controller->name() + "' has no state '" + std::string(stateName) + "'");
    return;
  }
  // Enters even when the state is already the current one, which rewinds it. Its time-0 events
  // wait for the next advance().
  enter(index);
}

float AnimationController::normalizedTime() const {
  if (!controller || current_ < 0) return 0.0f;
  const float length = controller->states()[static_cast<std::size_t>(current_)].def.length;
  // A length of 0 gives 1, so an exit time up to 1 is met on the first step in such a state.
  return length > 0.0f ? static_cast<float>(time_ / static_cast<double>(length)) : 1.0f;
}

// The exit time, if there is one, and each condition must hold; the first that fails decides.
// Loops add up: an exit time of 0.75 on a looping 2 s clip first holds at 1.5 s and stays met in
// later loops.
bool AnimationController::holds(const AnimatorControllerAsset::Transition& t) const {
  if (t.hasExitTime && normalizedTime() < t.exitTime) return false;
  for (const auto& c : t.conditions) {
    const auto& p = parameters.values[static_cast<std::size_t>(c.parameter)];
    bool ok = false;
    // create() accepts only tests that fit the parameter type, so If and IfNot can read b, and
    // Equals and NotEqual can read i, without asking. Greater and Less serve both Int and Float
    // and have to look.
    switch (c.mode) {
      case AnimatorConditionMode::If: ok = p.b; break;
      case AnimatorConditionMode::IfNot: ok = !p.b; break;
      case AnimatorConditionMode::Greater:
        ok = p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) > c.threshold : p.f > c.threshold;
        break;
      case AnimatorConditionMode::Less:
        ok = p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) < c.threshold : p.f < c.threshold;
        break;
      case AnimatorConditionMode::Equals: ok = static_cast<float>(p.i) == c.threshold; break;
      case AnimatorConditionMode::NotEqual: ok = static_cast<float>(p.i) != c.threshold; break;
    }
    if (!ok) return false;
  }
  return true;
}

void AnimationController::advance(float seconds) {
  if (!ensureStarted() || current_ < 0) return;
  // Held for the step: an event may switch the controller.
  const std::shared_ptr<AnimatorControllerAsset> keep = controller;
  const auto& asset = *keep;
  // Takes the first transition that holds and stops, so list order is priority and a chain of
  // ready transitions moves one state per step.
  for (int ti : asset.states()[static_cast<std::size_t>(current_)].transitions) {
    const auto& t = asset.transitions()[static_cast<std::size_t>(ti)];
    if (!holds(t)) continue;
    for (const auto& c : t.conditions) {
      auto& p = parameters.values[static_cast<std::size_t>(c.parameter)];
      // Only triggers tested by the transition taken are used up. Bools keep their value, and
      // other triggers stay set for later steps.
      if (p.type != AnimatorParameterType::Trigger) continue;
      p.b = false;
      Log& log = engine().log();
      if (log.debugEnabled())
        log.debug("Animator on '" + object().path() + "': trigger '" + p.name +
                  "' consumed by the move to '" + asset.states()[static_cast<std::size_t>(t.to)].def.name +
                  "'");
    }
    enter(t.to);
    break;
  }
  // Looked up after the transition, so the step's time goes to the new state at its own speed.
  const auto& def = asset.states()[static_cast<std::size_t>(current_)].def;
  // A state just entered fires its time-0 events: the window starts just before 0.
  const double from = fresh_ ? -1.0 : time_;
  // The flag and the clock are written before the events run: an event that calls play() sets them
  // anew through enter(), and writing them afterwards would undo that.
  fresh_ = false;
  // A negative step, as from a negative playbackSpeed, counts as 0, so clip time does not run
  // backwards.
  time_ += static_cast<double>(std::max(0.0f, seconds)) * static_cast<double>(def.speed);
  stateTime = static_cast<float>(time_);
  fireEvents(from, time_);
}

// Fires the events after `from`, up to and including `to`. The open start keeps an event from
// firing twice when one step ends exactly on it and the next begins there. Take a looping clip of
// length 1, an event at 0.25 and a step from 0.9 to 1.3: cycle 0 puts the event at 0.25, outside
// the window, and cycle 1 at 1.25, where it fires.
void AnimationController::fireEvents(double from, double to) {
  const auto& def = controller->states()[static_cast<std::size_t>(current_)].def;
  if (def.events.empty()) return;
  const std::uint64_t entry = entries_;
  const double length = static_cast<double>(def.length);
  // A looping clip repeats its events every cycle; a frame far longer than the clip fires only
  // the last few cycles' worth.
  constexpr long kMaxCycles = 8;
  long firstCycle = 0, lastCycle = 0;
  if (def.loop && length > 0.0) {
    lastCycle = static_cast<long>(std::floor(to / length));
    // With length 0.5 and a step from 0.9 to 10, lastCycle is 20 and the start would be cycle 1;
    // the cap lifts it to 13, so cycles 13 to 20 run. max(from, 0.0) covers the -1 of a state just
    // entered.
    firstCycle = std::max(0L, std::max(static_cast<long>(std::floor(std::max(from, 0.0) / length)),
                                       lastCycle - kMaxCycles + 1));
  }
  for (long cycle = firstCycle; cycle <= lastCycle; ++cycle) {
    for (const auto& ev : def.events) {
      const double at = static_cast<double>(cycle) * length + static_cast<double>(ev.time);
      if (at <= from || at > to) continue;
      // Both routes are tried, the message to this object and then the bound list. The check for a
      // switched state comes after both, so the list still runs when the message has changed the
      // state.
      const int received = sendMessage(&object(), ev.function, ev.arg);
      const EventList* list = events.find(ev.function);
      if (list) list->invoke();
      if (received == 0 && !list)
        if (firstTime("event", ev.function))
          warn("event '" + ev.function + "' of state '" + def.name +
               "' reached no component and no event list");
      // An event that switched state, controller or the object itself ends this state's events.
      if (entries_ != entry || !isActiveAndEnabled() || startedFor_ != controller.get()) return;
    }
  }
}

}  // namespace engine

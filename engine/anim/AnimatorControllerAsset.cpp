// Checking and resolving controller descriptions, and reading them from JSON. Every message names
// the controller and the entry ("states[2].events[0]") so a broken file is found at once.
#include "engine/anim/AnimatorControllerAsset.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/JsonText.h"
#include "engine/core/TextFile.h"

namespace engine {

std::string_view toString(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

namespace {

// An empty `where` stands for the controller as a whole and drops its colon. With "hero",
// "states[2]" and "the name is empty" the text is: animator controller 'hero': states[2]: the name
// is empty.
[[noreturn]] void fail(const std::string& controller, const std::string& where, const std::string& what) {
  throw AnimatorControllerError("animator controller '" + controller + "': " + where +
                                (where.empty() ? "" : ": ") + what);
}

std::string at(const char* list, std::size_t i) {
  return std::string(list) + "[" + std::to_string(i) + "]";
}

// Says which tests a parameter type may have. AnimationController::holds() depends on it, reading
// b for If and IfNot and i for Equals and NotEqual without asking for the type. A trigger takes If
// alone, and a Float has no equality test.
bool modeFits(AnimatorParameterType type, AnimatorConditionMode mode) {
  using M = AnimatorConditionMode;
  switch (type) {
    case AnimatorParameterType::Bool: return mode == M::If || mode == M::IfNot;
    case AnimatorParameterType::Trigger: return mode == M::If;
    case AnimatorParameterType::Float: return mode == M::Greater || mode == M::Less;
    case AnimatorParameterType::Int: return mode != M::If && mode != M::IfNot;
  }
  return false;
}

}  // namespace

// Checks the description and resolves names to indices, throwing at the first problem. Order
// matters: parameters and states are stored before the transitions, which look both up by name,
// and the per-state lists come last, when the transitions have their final indices.
std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::create(std::string name,
                                                                         AnimatorControllerDef def) {
  std::shared_ptr<AnimatorControllerAsset> asset(new AnimatorControllerAsset(name));
  const std::string& n = asset->name();

  // Far above any figure's controller; each state keeps a list of the transitions it can take, so
  // the sizes multiply.
  constexpr std::size_t kMaxEntries = 1024, kMaxTransitions = 4096;
  if (def.parameters.size() > kMaxEntries || def.states.size() > kMaxEntries)
    fail(n, "", "more than " + std::to_string(kMaxEntries) + " parameters or states");
  if (def.transitions.size() > kMaxTransitions)
    fail(n, "", "more than " + std::to_string(kMaxTransitions) + " transitions");
  std::set<std::string, std::less<>> seen;
  for (std::size_t i = 0; i < def.parameters.size(); ++i) {
    const auto& p = def.parameters[i];
    if (p.name.empty()) fail(n, at("parameters", i), "the name is empty");
    if (!seen.insert(p.name).second)
      fail(n, at("parameters", i), "a second parameter named '" + p.name + "'");
    if (!std::isfinite(p.defaultValue)) fail(n, at("parameters", i), "the default is not a finite number");
  }
  asset->parameters_ = std::move(def.parameters);

  if (def.states.empty()) fail(n, "", "it has no states");
  // Reused for the states: a parameter and a state may share a name, two states may not.
  seen.clear();
  for (std::size_t i = 0; i < def.states.size(); ++i) {
    const auto& s = def.states[i];
    const std::string where = at("states", i);
    if (s.name.empty()) fail(n, where, "the name is empty");
    if (s.name == kAnyState)
      fail(n, where, std::string("'") + kAnyState + "' is reserved for any-state transitions");
    if (!seen.insert(s.name).second) fail(n, where, "a second state named '" + s.name + "'");
    // Written as !(x >= 0) rather than x < 0 so that NaN, for which both comparisons are false, is
    // refused too; isfinite() then catches infinity.
    if (!(s.length >= 0.0f) || !std::isfinite(s.length))
      fail(n, where, "the length must be 0 or more seconds");
    if (!(s.speed >= 0.0f) || !std::isfinite(s.speed)) fail(n, where, "the speed must be 0 or more");
    if (s.loop && s.length <= 0.0f) fail(n, where, "a looping state needs a length above 0");
    for (std::size_t e = 0; e < s.events.size(); ++e) {
      const auto& ev = s.events[e];
      const std::string ew = where + "." + at("events", e);
      if (ev.function.empty()) fail(n, ew, "the function name is empty");
      // Both ends count as inside: with a length of 2, times 0 and 2 pass and 2.01 does not. A
      // state of length 0 can have events at 0 alone.
      if (!(ev.time >= 0.0f) || ev.time > s.length)
        fail(n, ew,
             "time " + std::to_string(ev.time) + " lies outside the clip (0 to " + std::to_string(s.length) +
                 ")");
    }
    State state;
    // Works on a copy, sorted after the checks, so the event numbers in messages follow the
    // written order.
    state.def = s;
    // Events fire in clip order; written order breaks ties.
    std::stable_sort(state.def.events.begin(), state.def.events.end(),
                     [](const AnimationEventDef& a, const AnimationEventDef& b) { return a.time < b.time; });
    asset->states_.push_back(std::move(state));
  }
  // An empty name picks the first state; the check above makes sure there is one.
  asset->defaultState_ = def.defaultState.empty() ? 0 : asset->findState(def.defaultState);
  if (asset->defaultState_ < 0) fail(n, "defaultState", "no state named '" + def.defaultState + "'");

  for (std::size_t i = 0; i < def.transitions.size(); ++i) {
    const auto& t = def.transitions[i];
    const std::string where = at("transitions", i);
    Transition out;
    // -1 in `from` means any state, but findState() also gives -1 for an unknown name. The next
    // line looks at the text again to tell the two apart.
    out.from = t.from == kAnyState ? -1 : asset->findState(t.from);
    if (t.from != kAnyState && out.from < 0) fail(n, where, "no state named '" + t.from + "' to start from");
    out.to = asset->findState(t.to);
    if (out.to < 0) fail(n, where, "no state named '" + t.to + "' to go to");
    // With neither, AnimationController::holds() would have nothing to fail on and the transition
    // would be taken at once.
    if (t.conditions.empty() && !t.exitTime) fail(n, where, "it needs a condition or an exit time");
    // The flag keeps "no exit time" apart from an exit time of 0. The number is 0 when there is
    // none, which passes the range check below.
    out.hasExitTime = t.exitTime.has_value();
    out.exitTime = t.exitTime.value_or(0.0f);
    if (!(out.exitTime >= 0.0f) || !std::isfinite(out.exitTime))
      fail(n, where, "the exit time must be 0 or more");
    for (std::size_t c = 0; c < t.conditions.size(); ++c) {
      const auto& cond = t.conditions[c];
      const std::string cw = where + "." + at("conditions", c);
      // Stored as an index, so testing a transition at run time needs no name search.
      // AnimationController::restart() builds its values in the order of parameters_, which keeps
      // the index right there too.
      const int p = asset->findParameter(cond.parameter);
      if (p < 0) fail(n, cw, "no parameter named '" + cond.parameter + "'");
      const AnimatorParameterType type = asset->parameters_[static_cast<std::size_t>(p)].type;
      if (!modeFits(type, cond.mode))
        fail(n, cw,
             "this test does not fit the " + std::string(toString(type)) + " parameter '" + cond.parameter +
                 "'");
      out.conditions.push_back({p, cond.mode, cond.threshold});
    }
    asset->transitions_.push_back(std::move(out));
  }
  // Any-state transitions are looked at first, then the state's own, each in written order.
  for (std::size_t s = 0; s < asset->states_.size(); ++s) {
    // An any-state transition is left out for its own target; otherwise a bool that stays true
    // would re-enter that state step after step. With A = 0, B = 1 and transitions 0: A to B, 1:
    // any to B, 2: any to A, state A gets [1, 0] and B gets [2]. A transition written from A to A
    // is kept.
    auto& list = asset->states_[s].transitions;
    for (std::size_t i = 0; i < asset->transitions_.size(); ++i)
      if (asset->transitions_[i].from < 0 && asset->transitions_[i].to != static_cast<int>(s))
        list.push_back(static_cast<int>(i));
    for (std::size_t i = 0; i < asset->transitions_.size(); ++i)
      if (asset->transitions_[i].from == static_cast<int>(s)) list.push_back(static_cast<int>(i));
  }
  return asset;
}

// Gives the index into states_, or -1. create() refuses duplicate names, so the first match is the
// sole one. It sees only states already stored, so create() calls it after its state loop.
int AnimatorControllerAsset::findState(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].def.name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorControllerAsset::findParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

// --- JSON -----------------------------------------------------------------------------------

namespace {

using Json = nlohmann::json;

// Typed access to JSON objects, with errors that name the place. Callers pass an object through
// keys() first, which proves it is an object, and then read its members. The controller name is
// held by reference and has to outlive the reader.
struct Reader {
  const std::string& controller;

  [[noreturn]] void error(const std::string& where, const std::string& what) const {
    fail(controller, where, what);
  }

  // Unknown keys are errors, so a misspelt "lenght" is reported instead of the default length
  // being used in silence.
  void keys(const Json& obj, const std::string& where, std::initializer_list<const char*> allowed) const {
    if (!obj.is_object()) error(where, "expected an object, got " + shortDump(obj));
    for (const auto& [key, value] : obj.items()) {
      bool known = false;
      for (const char* a : allowed) known = known || key == a;
      if (!known) error(where, "unknown key \"" + key + "\"");
    }
  }
  std::string string(const Json& obj, const char* key, const std::string& where, bool required) const {
    // The const operator[] of nlohmann::json must not be given a missing key, so contains() comes
    // first here and in the methods below.
    if (!obj.contains(key)) {
      if (required) error(where, std::string("missing \"") + key + "\" (a string)");
      return {};
    }
    if (!obj[key].is_string()) error(where, std::string("\"") + key + "\" must be a string");
    return obj[key].get<std::string>();
  }
  float number(const Json& obj, const char* key, const std::string& where, float fallback) const {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_number()) error(where, std::string("\"") + key + "\" must be a number");
    if (!fitsFloat(obj[key])) error(where, std::string("\"") + key + "\" is beyond the range of a float");
    return obj[key].get<float>();
  }
  bool flag(const Json& obj, const char* key, const std::string& where, bool fallback) const {
    if (!obj.contains(key)) return fallback;
    if (!obj[key].is_boolean()) error(where, std::string("\"") + key + "\" must be true or false");
    return obj[key].get<bool>();
  }
  const Json& list(const Json& obj, const char* key, const std::string& where) const {
    // Static because a reference is returned; a local array would be gone before the caller reads
    // it. When the key is present, the reference goes into the caller's JSON, which must stay
    // alive meanwhile.
    static const Json empty = Json::array();
    if (!obj.contains(key)) return empty;
    if (!obj[key].is_array()) error(where, std::string("\"") + key + "\" must be an array");
    return obj[key];
  }
};

AnimatorParameterType parameterType(const Reader& r, const std::string& text, const std::string& where) {
  if (text == "float") return AnimatorParameterType::Float;
  if (text == "int") return AnimatorParameterType::Int;
  if (text == "bool") return AnimatorParameterType::Bool;
  if (text == "trigger") return AnimatorParameterType::Trigger;
  r.error(where, "type \"" + text + "\" is not one of float, int, bool, trigger");
}

// A missing mode arrives as an empty string and means If, which suits bools and triggers. On a
// float or int parameter create() then refuses it through modeFits().
AnimatorConditionMode conditionMode(const Reader& r, const std::string& text, const std::string& where) {
  if (text.empty() || text == "if") return AnimatorConditionMode::If;
  if (text == "ifNot") return AnimatorConditionMode::IfNot;
  if (text == "greater") return AnimatorConditionMode::Greater;
  if (text == "less") return AnimatorConditionMode::Less;
  if (text == "equals") return AnimatorConditionMode::Equals;
  if (text == "notEqual") return AnimatorConditionMode::NotEqual;
  r.error(where, "mode \"" + text + "\" is not one of if, ifNot, greater, less, equals, notEqual");
}

// The JSON type decides the argument type: true gives a bool, 3 an int, 3.0 a float. The integer
// test must come before is_number(), which is true for integers as well.
Arg eventArg(const Reader& r, const Json& v, const std::string& where) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) {
    // nlohmann::json parses non-negative integers as unsigned and negative ones as signed, so each
    // branch tests one bound: 2147483647 and -2147483648 pass, 2147483648 and -2147483649 do not.
    const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 0x7fffffffu
                                             : v.get<std::int64_t>() >= -0x7fffffffLL - 1;
    if (!fits) r.error(where, "\"arg\" does not fit a 32-bit integer");
    return v.get<int>();
  }
  if (v.is_number()) {
    if (!fitsFloat(v)) r.error(where, "\"arg\" is beyond the range of a float");
    return v.get<float>();
  }
  if (v.is_string()) return v.get<std::string>();
  r.error(where, "\"arg\" must be a bool, a number or a string");
}

}  // namespace

// Turns JSON into an AnimatorControllerDef, checking keys and value types on the way; create()
// then checks how the entries refer to each other. Entries keep their file order, so both stages
// number them alike in messages.
std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::fromJson(std::string name,
                                                                           const nlohmann::json& json) {
  // Refers to `name`, which therefore stays intact until the reader is done with; it is moved away
  // in the final return.
  const Reader r{name};
  r.keys(json, "", {"parameters", "states", "transitions", "defaultState"});
  AnimatorControllerDef def;
  def.defaultState = r.string(json, "defaultState", "", false);
  const Json& params = r.list(json, "parameters", "");
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string where = at("parameters", i);
    r.keys(params[i], where, {"name", "type", "default"});
    AnimatorParameterDef p;
    p.name = r.string(params[i], "name", where, true);
    p.type = parameterType(r, r.string(params[i], "type", where, true), where);
    // A default may be written as true or false and is stored as 1 or 0;
    // AnimationController::restart() reads non-zero as true. A missing default gives 0.
    if (params[i].contains("default") && params[i]["default"].is_boolean()) {
      p.defaultValue = params[i]["default"].get<bool>() ? 1.0f : 0.0f;
    } else {
      p.defaultValue = r.number(params[i], "default", where, 0.0f);
    }
    def.parameters.push_back(std::move(p));
  }
  const Json& states = r.list(json, "states", "");
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string where = at("states", i);
    r.keys(states[i], where, {"name", "length", "speed", "loop", "events"});
    AnimatorStateDef s;
    s.name = r.string(states[i], "name", where, true);
    // A state that leaves its length out gets 1 second; one meant to have no clip time has to
    // write 0.
    s.length = r.number(states[i], "length", where, 1.0f);
    s.speed = r.number(states[i], "speed", where, 1.0f);
    s.loop = r.flag(states[i], "loop", where, false);
    const Json& events = r.list(states[i], "events", where);
    for (std::size_t e = 0; e < events.size(); ++e) {
      const std::string ew = where + "." + at("events", e);
      r.keys(events[e], ew, {"time", "function", "arg"});
      AnimationEventDef ev;
      // number() would quietly use its fallback for a missing key, so a required number has to be
      // tested for here.
      if (!events[e].contains("time")) r.error(ew, "missing \"time\" (seconds into the clip)");
      ev.time = r.number(events[e], "time", ew, 0.0f);
      ev.function = r.string(events[e], "function", ew, true);
      if (events[e].contains("arg")) ev.arg = eventArg(r, events[e]["arg"], ew);
      s.events.push_back(std::move(ev));
    }
    def.states.push_back(std::move(s));
  }
  const Json& transitions = r.list(json, "transitions", "");
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    const std::string where = at("transitions", i);
    r.keys(transitions[i], where, {"from", "to", "conditions", "exitTime"});
    AnimatorTransitionDef t;
    t.from = r.string(transitions[i], "from", where, true);
    t.to = r.string(transitions[i], "to", where, true);
    // Set only when the key is there: create() takes an empty optional as no exit time, whereas 0
    // would count as one.
    if (transitions[i].contains("exitTime")) t.exitTime = r.number(transitions[i], "exitTime", where, 0.0f);
    const Json& conditions = r.list(transitions[i], "conditions", where);
    for (std::size_t c = 0; c < conditions.size(); ++c) {
      const std::string cw = where + "." + at("conditions", c);
      r.keys(conditions[c], cw, {"parameter", "mode", "threshold"});
      AnimatorConditionDef cond;
      cond.parameter = r.string(conditions[c], "parameter", cw, true);
      cond.mode = conditionMode(r, r.string(conditions[c], "mode", cw, false), cw);
      cond.threshold = r.number(conditions[c], "threshold", cw, 0.0f);
      t.conditions.push_back(std::move(cond));
    }
    def.transitions.push_back(std::move(t));
  }
  return create(std::move(name), std::move(def));
}

// `name` becomes the controller's name, while `label` serves the messages alone. Bad syntax is
// caught in the first try and wrong content in the second; both leave as AnimatorControllerError,
// with the label to show which source was at fault.
std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::parse(const std::string& text,
                                                                        std::string name,
                                                                        const std::string& label) {
  JsonDocument doc;
  try {
    doc = JsonDocument::parse(text);
  } catch (const JsonError& e) {
    throw AnimatorControllerError("animator controller file " + e.where(label) + ": not valid JSON (" +
                                  e.reason() + ")");
  }
  try {
    return fromJson(std::move(name), doc.root());
  } catch (const AnimatorControllerError& e) {
    throw AnimatorControllerError(label + ": " + e.what());
  } catch (const nlohmann::json::exception& e) {
    // Every value is type-checked before use; this is the last guard, and it still says where.
    throw AnimatorControllerError(label + ": " + plainJsonMessage(e));
  }
}

// The file name without its last extension names the controller: "anims/hero.json" gives 'hero',
// while messages carry the path. A read failure is turned into the same exception type that
// parse() throws.
std::shared_ptr<AnimatorControllerAsset> AnimatorControllerAsset::readFile(
    const std::filesystem::path& file) {
  std::string text;
  try {
    text = readTextFile(file, file.string());
  } catch (const TextFileError& e) {
    throw AnimatorControllerError("animator controller file " + std::string(e.what()));
  }
  return parse(text, file.stem().string(), file.string());
}

}  // namespace engine

// Event lists resolve their operations when loaded, so a typo fails at load time with a clear
// message instead of silently doing nothing in play.
#include "engine/core/EventList.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"

namespace engine {

namespace {
// This name is matched before the type registry is asked, both when loading and when adding by
// name, so an entry with it always means the object itself.
constexpr std::string_view kObjectType = "SceneObject";

// Everything is looked up again on each call, because the target may have died or lost the
// component since the list was filled. A call without a type is the object's own setActive and
// leaves early, so the lines below may rely on the type being set.
void runCall(const EventCall& call) {
  SceneObject* target = call.target.get();
  if (!target) return;
  if (!call.type) {
    // An argument of another kind is ignored here; loading and adding by name both insist on a
    // bool for this case.
    if (const bool* on = std::get_if<bool>(&call.arg)) target->setActive(*on);
    return;
  }
  Component* component = target->getComponent(*call.type);
  if (!component) {
    target->engine().log().warning("event " + call.description + ": '" + target->path() + "' has no " +
                                   call.type->name);
    return;
  }
  guardedCall(*component, call.op->name, [&] { call.op->invoke(*component, call.arg); });
}

// Picks the overload that fits the argument's JSON type and converts it.
const OperationInfo* chooseOverload(const TypeInfo& type, const std::string& opName, const Json* arg) {
  // The JSON type alone decides, trying kinds in a fixed order. With overloads for Int and Float,
  // 3 goes to Int and 3.5 to Float; with only Float, 3 is accepted as well. A string prefers
  // String over Object over Asset, so an id reaches an Object overload only if the operation has
  // no String one.
  auto overloads = type.overloads(opName);
  if (overloads.empty()) throw FieldError("type " + type.name + " has no operation '" + opName + "'");
  auto pick = [&](ArgKind k) -> const OperationInfo* {
    for (auto* o : overloads)
      if (o->arg == k) return o;
    return nullptr;
  };
  if (!arg) {
    if (auto* o = pick(ArgKind::None)) return o;
  } else if (arg->is_boolean()) {
    if (auto* o = pick(ArgKind::Bool)) return o;
  } else if (arg->is_number_integer()) {
    if (auto* o = pick(ArgKind::Int)) return o;
    if (auto* o = pick(ArgKind::Float)) return o;
  } else if (arg->is_number()) {
    if (auto* o = pick(ArgKind::Float)) return o;
  } else if (arg->is_string() || arg->is_null()) {
    for (ArgKind k : {ArgKind::String, ArgKind::Object, ArgKind::Asset})
      if (auto* o = pick(k)) return o;
  } else if (arg->is_object()) {
    if (auto* o = pick(ArgKind::Object)) return o;
  }
  // Each branch above falls through to here when no overload fits, so the message can list the
  // kinds that would have been accepted.
  std::string kinds;
  for (auto* o : overloads) kinds += (kinds.empty() ? "" : ", ") + std::string(toString(o->arg));
  throw FieldError("operation " + type.name + "." + opName + " takes " + kinds + ", not " +
                   (arg ? arg->dump() : std::string("no argument")));
}

// The kind must come from chooseOverload for the same argument: it returns None only when there is
// no argument, so the other cases can dereference the pointer.
Arg convertArg(ArgKind kind, const Json* arg, LoadContext& ctx) {
  switch (kind) {
    case ArgKind::None: return {};
    case ArgKind::Bool: return arg->get<bool>();
    case ArgKind::Int: return arg->get<int>();
    case ArgKind::Float: return arg->get<float>();
    case ArgKind::String: return arg->get<std::string>();
    case ArgKind::Object: {
      const std::string id = detail::idOf(*arg);
      // Null and an empty id both give an empty reference instead of a lookup. The result is still
      // typed as an object reference, so it keeps its kind in the variant.
      return id.empty() ? Ref<SceneObject>() : Ref<SceneObject>(&ctx.resolveObject(id));
    }
    case ArgKind::Asset: {
      if (arg->is_null()) return std::shared_ptr<Asset>();
      return ctx.resolveAsset(arg->get<std::string>());
    }
  }
  return {};
}
}  // namespace

void EventList::invoke() const {
  // Index loop: a call may add to a list (never this one, but stay safe).
  for (std::size_t i = 0; i < calls_.size(); ++i) runCall(calls_[i]);
}

// The call is assembled first but stored only after the last lookup has succeeded, so each early
// return leaves the list as it was.
bool EventList::add(SceneObject& target, std::string_view typeName, std::string_view opName, Arg arg) {
  EventCall call;
  call.target = &target;
  call.arg = std::move(arg);
  call.description = target.name() + "." + std::string(typeName) + "." + std::string(opName);
  if (typeName == kObjectType) {
    if (opName != "setActive" || kindOf(call.arg) != ArgKind::Bool) return false;
    calls_.push_back(std::move(call));
    return true;
  }
  const TypeInfo* type = target.typeRegistry().find(typeName);
  if (!type) return false;
  const OperationInfo* op = type->operation(opName, kindOf(call.arg));
  if (!op) return false;
  call.type = type;
  call.op = op;
  calls_.push_back(std::move(call));
  return true;
}

int sendMessage(SceneObject* target, std::string_view name, const Arg& arg) {
  if (!target || !target->alive()) return 0;
  int delivered = 0;
  const ArgKind kind = kindOf(arg);
  // Messages go out every frame, so no copy of the list: components added by an operation are
  // past `count` and miss this message, and removal waits for the end of the frame. Only the
  // target's own end (its scene unloaded by an operation) stops the walk early.
  const Ref<SceneObject> keep(target);
  const auto& components = target->components();
  const std::size_t count = components.size();
  // The order of the tests matters: `keep` turns false once the target is gone, and only then is
  // its component vector left unread. The size is compared again in case the vector shrank during
  // the walk.
  for (std::size_t i = 0; i < count && keep && i < components.size(); ++i) {
    Component& c = *components[i];
    if (!c.alive()) continue;
    // The argument's kind is part of the lookup, so a component that has the name but no matching
    // overload is skipped and not counted.
    if (const OperationInfo* op = c.type().operation(name, kind)) {
      guardedCall(c, op->name, [&] { op->invoke(c, arg); });
      ++delivered;
    }
  }
  return delivered;
}

void FieldCodec<EventList>::read(const Json& v, EventList& out, LoadContext& ctx) {
  if (!v.is_array()) detail::wrongType(v, "event list [{target, component, op, arg}]");
  // Calls are gathered in a local list and moved to `out` at the very end; if an entry throws,
  // `out` keeps its former contents.
  EventList list;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Json& e = v[i];
    try {
      if (!e.is_object()) detail::wrongType(e, "{target, component, op}");
      for (const char* key : {"target", "component", "op"})
        if (!e.contains(key) || !e[key].is_string())
          throw FieldError(std::string("missing \"") + key + "\" (a string)");
      // Without this check a misspelt "arg" would be dropped and the operation chosen as if it had
      // no argument.
      for (const auto& [key, value] : e.items())
        if (key != "target" && key != "component" && key != "op" && key != "arg")
          throw FieldError("unknown key \"" + key + "\"");
      const std::string typeName = e["component"].get<std::string>();
      const std::string opName = e["op"].get<std::string>();
      // A missing "arg" and an explicit null differ: the first selects the overload without
      // argument, the second one that takes a string, object or asset.
      const Json* arg = e.contains("arg") ? &e["arg"] : nullptr;
      EventCall call;
      call.target = &ctx.resolveObject(e["target"].get<std::string>());
      call.description = e["target"].get<std::string>() + "." + typeName + "." + opName;
      if (typeName == kObjectType) {
        if (opName != "setActive" || !arg || !arg->is_boolean())
          throw FieldError("SceneObject offers only setActive(bool)");
        call.arg = arg->get<bool>();
      } else {
        // Only the type's existence is checked here. Whether the target carries such a component
        // is found out when the call runs, which then logs a warning.
        const TypeInfo* type = ctx.engine().types().find(typeName);
        if (!type) throw FieldError("unknown component type '" + typeName + "'");
        call.type = type;
        call.op = chooseOverload(*type, opName, arg);
        call.arg = convertArg(call.op->arg, arg, ctx);
      }
      list.add(std::move(call));
    } catch (const FieldError& err) {
      // The index counts from zero, so a fault in the third entry reads "call 2: ...".
      throw FieldError("call " + std::to_string(i) + ": " + err.what());
    } catch (const Json::exception& err) {
      // Conversion errors of the JSON library become FieldError too, so they carry the same index
      // prefix.
      throw FieldError("call " + std::to_string(i) + ": " + err.what());
    }
  }
  out = std::move(list);
}

// Writes descriptions only, without arguments. The result is meant for dumps: `read` expects
// objects and rejects these strings.
Json FieldCodec<EventList>::write(const EventList& v) {
  Json a = Json::array();
  for (const auto& call : v.calls()) a.push_back(call.description);
  return a;
}

}  // namespace engine

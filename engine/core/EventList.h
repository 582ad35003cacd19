// Event lists (ordered calls configured in a scene) and named messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldCodec.h"
#include "engine/core/Ref.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

class SceneObject;

// One call: an operation of a component type on a target object, with its argument.
struct EventCall {
  Ref<SceneObject> target;
  const TypeInfo* type = nullptr;     // nullptr: an operation of the scene object itself
  const OperationInfo* op = nullptr;  // nullptr with type nullptr: setActive(bool)
  Arg arg;
  std::string description;  // "Target.Type.op" for logs and dumps
};

class EventList {
 public:
  // Runs every call in order. Calls whose target is gone, or lacks the component, are skipped.
  void invoke() const;
  void add(EventCall call) { calls_.push_back(std::move(call)); }
  // Adds a call by names; returns false (and adds nothing) when the type or operation is unknown.
  bool add(SceneObject& target, std::string_view typeName, std::string_view opName, Arg arg = {});
  bool empty() const { return calls_.empty(); }
  std::size_t size() const { return calls_.size(); }
  const std::vector<EventCall>& calls() const { return calls_; }
  void clear() { calls_.clear(); }

 private:
  std::vector<EventCall> calls_;
};

// Calls the operation `name` on every component of `target` that has one; the rest are skipped.
// Returns how many components received it. A message to a destroyed object does nothing.
int sendMessage(SceneObject* target, std::string_view name, const Arg& arg = {});
inline int sendMessage(const Ref<SceneObject>& target, std::string_view name, const Arg& arg = {}) {
  return sendMessage(target.get(), name, arg);
}

// [{"target": "id", "component": "Type", "op": "name", "arg": value}, ...]; "component" may be
// "SceneObject" for the object's own setActive.
template <>
struct FieldCodec<EventList> {
  static const char* typeName() { return "event list"; }
  static void read(const Json& v, EventList& out, LoadContext& ctx);
  static Json write(const EventList& v);
};

}  // namespace engine

// Reflection: one description per component type of its fields and public operations. The same
// description loads scene files, runs event lists, delivers named messages and writes dumps.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/FieldCodec.h"

namespace engine {

class SceneObject;

// The one argument an operation may take.
enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String, Object, Asset };
std::string_view toString(ArgKind kind);

using Arg =
    std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>, std::shared_ptr<Asset>>;
ArgKind kindOf(const Arg& arg);

struct FieldInfo {
  std::string name;
  std::string typeName;
  std::function<void(Component&, const Json&, LoadContext&)> read;
  std::function<Json(const Component&)> write;
};

// What a state dump asks for beyond the defaults.
struct DumpOptions {
  bool meshArrays = false;  // a mesh's vertices and triangles, not only their counts
};

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  bool isRoutine = false;  // returns a routine, which invoking starts on the component
  std::function<void(Component&, const Arg&)> invoke;
};

class TypeInfo {
 public:
  std::string name;
  std::type_index type = typeid(void);
  std::uint32_t callbacks = kNoCallbacks;
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Run-time state that no field holds (a source's playback, an agent's destination), as JSON for
  // state dumps; empty for types without any. From `Json dumpState(const DumpOptions&) const`.
  std::function<Json(const Component&, const DumpOptions&)> dumpState;

  const FieldInfo* field(std::string_view fieldName) const;
  // The operation of this name taking `arg`; with ArgKind::None any overload without argument.
  const OperationInfo* operation(std::string_view opName, ArgKind arg) const;
  // Every overload of this name.
  std::vector<const OperationInfo*> overloads(std::string_view opName) const;
};

namespace detail {
template <class P>
struct ArgOf;
template <>
struct ArgOf<bool> {
  static constexpr ArgKind kind = ArgKind::Bool;
  static bool get(const Arg& a) { return std::get<bool>(a); }
};
template <>
struct ArgOf<int> {
  static constexpr ArgKind kind = ArgKind::Int;
  static int get(const Arg& a) { return std::get<int>(a); }
};
template <>
struct ArgOf<float> {
  static constexpr ArgKind kind = ArgKind::Float;
  static float get(const Arg& a) { return std::get<float>(a); }
};
template <>
struct ArgOf<std::string> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string get(const Arg& a) { return std::get<std::string>(a); }
};
template <>
struct ArgOf<std::string_view> {
  static constexpr ArgKind kind = ArgKind::String;
  static std::string_view get(const Arg& a) { return std::get<std::string>(a); }
};
template <>
struct ArgOf<SceneObject*> {
  static constexpr ArgKind kind = ArgKind::Object;
  static SceneObject* get(const Arg& a) { return std::get<Ref<SceneObject>>(a).get(); }
};
template <>
struct ArgOf<Ref<SceneObject>> {
  static constexpr ArgKind kind = ArgKind::Object;
  static Ref<SceneObject> get(const Arg& a) { return std::get<Ref<SceneObject>>(a); }
};
template <class U>
struct ArgOf<std::shared_ptr<U>> {
  static constexpr ArgKind kind = ArgKind::Asset;
  static std::shared_ptr<U> get(const Arg& a) {
    return std::dynamic_pointer_cast<U>(std::get<std::shared_ptr<Asset>>(a));
  }
};
// A component argument is given as its object; the operation gets the first such component.
template <class U>
struct ArgOf<U*> {
  static_assert(std::is_base_of_v<Component, U>, "pointer arguments must be scene objects or components");
  static constexpr ArgKind kind = ArgKind::Object;
  static U* get(const Arg& a);
};

template <class R>
constexpr bool isRoutine = std::is_same_v<std::decay_t<R>, Routine>;
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  template <class M>
  TypeBuilder& field(std::string name, M T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = FieldCodec<M>::typeName();
    f.read = [member](Component& c, const Json& v, LoadContext& ctx) {
      T& self = static_cast<T&>(c);
      FieldCodec<M>::read(v, self.*member, ctx);
      // A type that builds something from its fields (a collider's shape) hears of the write, so
      // it need not compare its fields every step to notice one.
      if constexpr (requires { self.fieldWritten(); }) self.fieldWritten();
    };
    f.write = [member](const Component& c) { return FieldCodec<M>::write(static_cast<const T&>(c).*member); };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class R, class Owner>
  TypeBuilder& op(std::string name, R (Owner::*method)()) {
    return addOp<R, void>(std::move(name), [method](T& c, const Arg&) { return (c.*method)(); });
  }
  template <class R, class Owner>
  TypeBuilder& op(std::string name, R (Owner::*method)() const) {
    return addOp<R, void>(std::move(name), [method](T& c, const Arg&) { return (c.*method)(); });
  }
  template <class R, class Owner, class P>
  TypeBuilder& op(std::string name, R (Owner::*method)(P)) {
    using Param = std::remove_cvref_t<P>;
    return addOp<R, Param>(
        std::move(name), [method](T& c, const Arg& a) { return (c.*method)(detail::ArgOf<Param>::get(a)); });
  }
  template <class R, class Owner, class P>
  TypeBuilder& op(std::string name, R (Owner::*method)(P) const) {
    using Param = std::remove_cvref_t<P>;
    return addOp<R, Param>(
        std::move(name), [method](T& c, const Arg& a) { return (c.*method)(detail::ArgOf<Param>::get(a)); });
  }

 private:
  // Param is void for operations without an argument; a returned routine is started.
  template <class R, class Param, class Call>
  TypeBuilder& addOp(std::string name, Call call) {
    static_assert(std::is_base_of_v<Component, T>);
    OperationInfo o;
    o.name = std::move(name);
    if constexpr (!std::is_void_v<Param>) o.arg = detail::ArgOf<Param>::kind;
    o.isRoutine = detail::isRoutine<R>;
    o.invoke = [call](Component& c, const Arg& a) {
      if constexpr (detail::isRoutine<R>) {
        c.startRoutine(call(static_cast<T&>(c), a));
      } else {
        call(static_cast<T&>(c), a);
      }
    };
    info_.operations.push_back(std::move(o));
    return *this;
  }

  TypeInfo& info_;
};

// A component type describes itself with `static void describe(TypeBuilder<T>&)` and its name
// with `static constexpr const char* kTypeName`.
template <class T>
concept Describable = std::is_base_of_v<Component, T> && requires(TypeBuilder<T>& b) {
  T::describe(b);
  { T::kTypeName } -> std::convertible_to<const char*>;
};

// The types one engine knows, by name and by C++ type.
class TypeRegistry {
 public:
  template <Describable T>
  const TypeInfo& get() {
    if (auto it = byType_.find(typeid(T)); it != byType_.end()) return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    info->type = typeid(T);
    info->callbacks = callbackMaskOf<T>();
    if constexpr (std::is_default_constructible_v<T>) info->create = [] { return std::make_unique<T>(); };
    if constexpr (requires(const T& c, const DumpOptions& o) {
                    { c.dumpState(o) } -> std::convertible_to<Json>;
                  })
      info->dumpState = [](const Component& c, const DumpOptions& o) {
        return static_cast<const T&>(c).dumpState(o);
      };
    TypeBuilder<T> builder(*info);
    T::describe(builder);
    return add(std::move(info));
  }
  template <Describable T>
  void add() {
    (void)get<T>();
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  const TypeInfo& add(std::unique_ptr<TypeInfo> info);

  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, TypeInfo*, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
};

}  // namespace engine

// How a reflected field's value is read from a scene file and written to a state dump.
// Modules add codecs for their own value types by specialising FieldCodec.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class Engine;
class SceneObject;
using Json = nlohmann::json;

// A value that does not fit its field; the loader adds the file, object and field.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What a codec may ask of the loader: objects by id, assets by name.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // The object with this id in the file being loaded; throws FieldError when there is none.
  virtual SceneObject& resolveObject(const std::string& id) = 0;
  virtual std::shared_ptr<Asset> resolveAsset(const std::string& name) = 0;
  virtual Engine& engine() = 0;
};

template <class T, class Enable = void>
struct FieldCodec;  // read(const Json&, T&, LoadContext&); Json write(const T&); typeName()

namespace detail {
[[noreturn]] void wrongType(const Json& value, const char* expected);
bool fitsFloating(const Json& number, double max);  // finite and within +-max
Json writeFloat(double v);
Json writeObjectRef(const SceneObject* object);
std::string idOf(const Json& value);  // a reference: "id" or {"ref": "id"}; "" for null
template <class T>
T* componentOn(SceneObject& object);  // defined with SceneObject
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static const char* typeName() { return "bool"; }
  static void read(const Json& v, bool& out, LoadContext&) {
    if (!v.is_boolean()) detail::wrongType(v, "bool");
    out = v.get<bool>();
  }
  static Json write(bool v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static const char* typeName() { return "int"; }
  static void read(const Json& v, T& out, LoadContext&) {
    if (!v.is_number_integer()) detail::wrongType(v, "int");
    // A value the field cannot hold would otherwise wrap around silently.
    const bool fits =
        v.is_number_unsigned() || v.get<std::int64_t>() >= 0
            ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
            : v.get<std::int64_t>() >= static_cast<std::int64_t>(std::numeric_limits<T>::min());
    if (!fits) {
      const std::string range = "int from " + std::to_string(+std::numeric_limits<T>::min()) + " to " +
                                std::to_string(+std::numeric_limits<T>::max());
      detail::wrongType(v, range.c_str());
    }
    out = v.get<T>();
  }
  static Json write(T v) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static const char* typeName() { return "float"; }
  static void read(const Json& v, T& out, LoadContext&) {
    if (!v.is_number()) detail::wrongType(v, "float");
    // A number past the type's range would load as infinity.
    if (!detail::fitsFloating(v, static_cast<double>(std::numeric_limits<T>::max())))
      detail::wrongType(v, "a float within +-3.4e38");
    out = v.get<T>();
  }
  static Json write(T v) { return detail::writeFloat(static_cast<double>(v)); }
};

template <>
struct FieldCodec<std::string> {
  static const char* typeName() { return "string"; }
  static void read(const Json& v, std::string& out, LoadContext&) {
    if (!v.is_string()) detail::wrongType(v, "string");
    out = v.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
};

template <int N>
struct VecCodec {
  template <class V>
  static void read(const Json& v, V& out, const char* name) {
    if (!v.is_array() || v.size() != N) detail::wrongType(v, name);
    for (int i = 0; i < N; ++i) {
      if (!v[i].is_number() ||
          !detail::fitsFloating(v[i], static_cast<double>(std::numeric_limits<float>::max())))
        detail::wrongType(v, name);
      out[i] = v[i].template get<float>();
    }
  }
  template <class V>
  static Json write(const V& value) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(detail::writeFloat(static_cast<double>(value[i])));
    return a;
  }
};

template <>
struct FieldCodec<Vec2> {
  static const char* typeName() { return "vec2"; }
  static void read(const Json& v, Vec2& out, LoadContext&) { VecCodec<2>::read(v, out, "vec2 [x, y]"); }
  static Json write(const Vec2& v) { return VecCodec<2>::write(v); }
};
template <>
struct FieldCodec<Vec3> {
  static const char* typeName() { return "vec3"; }
  static void read(const Json& v, Vec3& out, LoadContext&) { VecCodec<3>::read(v, out, "vec3 [x, y, z]"); }
  static Json write(const Vec3& v) { return VecCodec<3>::write(v); }
};
// Vec4 doubles as colour: [r, g, b, a] or [r, g, b] with alpha 1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Vec4> {
  static const char* typeName() { return "vec4"; }
  static void read(const Json& v, Vec4& out, LoadContext&);
  static Json write(const Vec4& v) { return VecCodec<4>::write(v); }
};
// Rotations are written as Euler degrees [x, y, z].
template <>
struct FieldCodec<Quat> {
  static const char* typeName() { return "rotation"; }
  static void read(const Json& v, Quat& out, LoadContext&);
  static Json write(const Quat& v);
};

// A reference to a scene object by its id in the file; null or "" for none.
template <>
struct FieldCodec<Ref<SceneObject>> {
  static const char* typeName() { return "object"; }
  static void read(const Json& v, Ref<SceneObject>& out, LoadContext& ctx);
  static Json write(const Ref<SceneObject>& v) { return detail::writeObjectRef(v.get()); }
};

// A reference to a component: the first component of that type on the object with the id.
template <class T>
struct FieldCodec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static const char* typeName() { return "component"; }
  static void read(const Json& v, Ref<T>& out, LoadContext& ctx) {
    const std::string id = detail::idOf(v);
    if (id.empty()) {
      out.reset();
      return;
    }
    T* component = detail::componentOn<T>(ctx.resolveObject(id));
    if (!component) throw FieldError("object '" + id + "' has no component of the field's type");
    out = component;
  }
  static Json write(const Ref<T>& v) {
    const T* c = v.get();
    return detail::writeObjectRef(c ? &c->object() : nullptr);
  }
};

// An asset by name; null or "" for none.
template <class T>
struct FieldCodec<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static const char* typeName() { return "asset"; }
  static void read(const Json& v, std::shared_ptr<T>& out, LoadContext& ctx) {
    if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
      out.reset();
      return;
    }
    if (!v.is_string()) detail::wrongType(v, "asset name");
    auto asset = ctx.resolveAsset(v.get<std::string>());
    out = std::dynamic_pointer_cast<T>(asset);
    if (!out) throw FieldError("asset '" + v.get<std::string>() + "' is of another kind");
  }
  static Json write(const std::shared_ptr<T>& v) { return v ? Json(v->name()) : Json(nullptr); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static std::string typeName() { return std::string("array of ") + FieldCodec<T>::typeName(); }
  static void read(const Json& v, std::vector<T>& out, LoadContext& ctx) {
    if (!v.is_array()) detail::wrongType(v, "array");
    std::vector<T> result(v.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
      try {
        FieldCodec<T>::read(v[i], result[i], ctx);
      } catch (const FieldError& e) {
        throw FieldError("entry " + std::to_string(i) + ": " + e.what());
      }
    }
    out = std::move(result);
  }
  static Json write(const std::vector<T>& v) {
    Json a = Json::array();
    for (const auto& e : v) a.push_back(FieldCodec<T>::write(e));
    return a;
  }
};

}  // namespace engine

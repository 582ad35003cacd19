// Codecs of the engine's own value types.
#include "engine/core/FieldCodec.h"

#include <cmath>
#include <cstdio>

#include "engine/core/SceneObject.h"

namespace engine::detail {

// Never returns normally, which callers such as idOf rely on by having no return after it. A dump
// over 40 characters is cut to 37 plus three dots, so 40 is the longest shown.
void wrongType(const Json& value, const char* expected) {
  std::string shown = value.dump();
  if (shown.size() > 40) shown = shown.substr(0, 37) + "...";
  throw FieldError(std::string("expected ") + expected + ", got " + shown);
}

// With the largest float as `max`, 1e39 is refused, as are NaN and infinities.
bool fitsFloating(const Json& number, double max) {
  if (!number.is_number_float()) return true;  // integers always fit a float, if not exactly
  const double d = number.get<double>();
  return std::isfinite(d) && std::fabs(d) <= max;
}

// Formats to text and parses back: 0.1f widened to double is 0.10000000149..., which comes out as
// 0.1. Non-finite values become strings because JSON has no numbers for them.
Json writeFloat(double v) {
  // Six significant digits keep dumps stable across tiny rounding differences.
  if (!std::isfinite(v)) return std::isnan(v) ? Json("nan") : Json(v > 0 ? "inf" : "-inf");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  double rounded = std::strtod(buf, nullptr);
  if (rounded == 0.0) rounded = 0.0;  // no "-0"
  return rounded;
}

Json writeObjectRef(const SceneObject* object) {
  if (!object) return nullptr;
  return object->path();
}

// An empty result means "no object". Accepts null, a plain string or {"ref": "id"}; a "ref" that
// is not a string is an error.
std::string idOf(const Json& value) {
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  if (value.is_object() && value.contains("ref") && value["ref"].is_string())
    return value["ref"].get<std::string>();
  wrongType(value, "object id");
}

}  // namespace engine::detail

namespace engine {

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

void FieldCodec<Vec4>::read(const Json& v, Vec4& out, LoadContext&) {
  if (v.is_string()) {
    const std::string s = v.get<std::string>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      float c[4] = {0, 0, 0, 1};
      // Each round reads two digits after the '#': "#ff8000" gives 255, 128 and 0, so about (1,
      // 0.502, 0). Alpha keeps its preset 1 unless a fourth pair follows.
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const int hi = hexDigit(s[i + 1]), lo = i + 2 < s.size() ? hexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) detail::wrongType(v, "colour \"#rrggbb\"");
        c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
      }
      out = Vec4(c[0], c[1], c[2], c[3]);
      return;
    }
    detail::wrongType(v, "colour \"#rrggbb\" or [r, g, b, a]");
  }
  // Three numbers are taken as a colour without alpha, so the fourth component becomes 1.
  if (v.is_array() && v.size() == 3) {
    Vec3 rgb;
    VecCodec<3>::read(v, rgb, "[r, g, b]");
    out = Vec4(rgb, 1.0f);
    return;
  }
  VecCodec<4>::read(v, out, "vec4 [x, y, z, w]");
}

void FieldCodec<Quat>::read(const Json& v, Quat& out, LoadContext&) {
  Vec3 euler;
  VecCodec<3>::read(v, euler, "Euler degrees [x, y, z]");
  out = quatFromEuler(euler);
}

// Euler angles are not unique, so the written triple may differ from the one read and still mean
// the same rotation.
Json FieldCodec<Quat>::write(const Quat& v) {
  return VecCodec<3>::write(eulerFromQuat(v));
}

void FieldCodec<Ref<SceneObject>>::read(const Json& v, Ref<SceneObject>& out, LoadContext& ctx) {
  const std::string id = detail::idOf(v);
  // An empty id clears the reference, so a value set earlier does not survive an explicit null.
  if (id.empty()) {
    out.reset();
    return;
  }
  out = &ctx.resolveObject(id);
}

}  // namespace engine

// The band is rebuilt only when the cone's mesh changes; its buffers keep their capacity, so a
// steady frame allocates nothing.
#include "game/enemy/ConeOutline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "game/Prefs.h"

namespace game {

namespace {
using engine::Vec3;

// The normal of edge a->b in the floor plane that points into a polygon of orientation `sign`.
Vec3 inwardNormal(const Vec3& a, const Vec3& b, float sign) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length < 1e-6f) return Vec3(0.0f);
  return Vec3(-dz, 0.0f, dx) * (sign / length);
}
}  // namespace

void ConeOutline::describe(engine::TypeBuilder<ConeOutline>& t) {
  t.field("source", &ConeOutline::source)
      .field("width", &ConeOutline::width)
      .field("color", &ConeOutline::color)
      .field("colourBlindFill", &ConeOutline::colourBlindFill)
      .field("colourBlindColor", &ConeOutline::colourBlindColor);
}

void ConeOutline::buildBand(const std::vector<Vec3>& fan, float width, std::vector<Vec3>& vertices,
                            std::vector<std::uint32_t>& triangles) {
  vertices.clear();
  triangles.clear();
  const std::size_t n = fan.size();
  if (n < 3) return;
  float area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& a = fan[i];
    const Vec3& b = fan[(i + 1) % n];
    area += a.x * b.z - b.x * a.z;
  }
  const float sign = area >= 0.0f ? 1.0f : -1.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3& p = fan[i];
    Vec3 before = inwardNormal(fan[(i + n - 1) % n], p, sign);
    Vec3 after = inwardNormal(p, fan[(i + 1) % n], sign);
    if (before == Vec3(0.0f)) before = after;
    if (after == Vec3(0.0f)) after = before;
    Vec3 miter = before + after;
    const float m = std::sqrt(miter.x * miter.x + miter.z * miter.z);
    miter = m > 1e-6f ? miter / m : before;
    // A sharp corner (the guard's own point) is cut at three widths rather than spiking out.
    const float along = std::max(miter.x * after.x + miter.z * after.z, 1.0f / 3.0f);
    vertices.push_back(p);
    vertices.push_back(p + miter * (width / along));
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t j = (i + 1) % static_cast<std::uint32_t>(n);
    triangles.insert(triangles.end(), {2 * i, 2 * j, 2 * i + 1, 2 * i + 1, 2 * j, 2 * j + 1});
  }
}

void ConeOutline::start() {
  colourBlind_ = prefs(*this).getInt("ConeStyle", 0) == 1;
  mesh_ = std::make_shared<engine::Mesh>("View Outline");
  if (auto* own = object().getComponent<engine::MeshRenderer>()) {
    own->mesh = mesh_;
    own->color = colourBlind_ ? colourBlindColor : color;
  }
  if (colourBlind_ && source) source->color = colourBlindFill;
}

void ConeOutline::afterUpdate() {
  engine::MeshRenderer* cone = source.get();
  engine::MeshRenderer* own = object().getComponent<engine::MeshRenderer>();
  if (!cone || !own) return;
  // The band goes with its cone (a guard that has seen the player shows none).
  const bool shown = cone->isActiveAndEnabled() && cone->mesh;
  if (own->enabled() != shown) own->setEnabled(shown);
  if (!shown) return;
  const engine::Mesh& fan = *cone->mesh;
  if (fan.id() == builtFrom_ && fan.version() == builtVersion_) return;
  builtFrom_ = fan.id();
  builtVersion_ = fan.version();
  buildBand(fan.vertices(), (colourBlind_ ? 2.0f : 1.0f) * width, vertices_, triangles_);
  mesh_->setVertices(vertices_);
  mesh_->setTriangles(std::span<const std::uint32_t>(triangles_));
  mesh_->recalculateBounds();
}

}  // namespace game

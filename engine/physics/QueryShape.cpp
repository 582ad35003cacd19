// Exact ray and sphere tests against boxes, spheres, capsules, hulls and triangle meshes.
#include "engine/physics/QueryShape.h"

#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <LinearMath/btConvexHullComputer.h>

namespace engine::physics {

namespace {

Vec3 toVec3(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
btVector3 toBt(const Vec3& v) {
  return {v.x, v.y, v.z};
}

Vec3 axisVector(int axis) {
  Vec3 v(0.0f);
  v[axis] = 1.0f;
  return v;
}

// Entry of a ray into a ball from outside it; false when it misses or starts inside.
bool rayBall(const Vec3& origin, const Vec3& dir, const Vec3& center, float radius, float& t) {
  // Solves t² + 2bt + c = 0 for a unit direction. From (0, 0, -5) along +Z at a unit ball in the
  // origin, b = -5, c = 24 and disc = 1, so t = 4.
  const Vec3 m = origin - center;
  const float b = glm::dot(m, dir);
  const float c = glm::dot(m, m) - radius * radius;
  if (c < 0.0f) return false;
  // Outside the ball and heading away from its centre, so there is no entry ahead.
  if (b > 0.0f) return false;
  const float disc = b * b - c;
  if (disc < 0.0f) return false;
  t = std::max(0.0f, -b - std::sqrt(disc));
  return true;
}

// Slab test against a box centred on the origin: the ray is inside while it is between all three
// pairs of planes, from the latest entry to the earliest exit. From (-3, 0, 0) along +X with half
// extents 1, it enters at 2, exits at 4 and gets the normal (-1, 0, 0).
bool rayBox(const Vec3& o, const Vec3& d, const Vec3& h, float& distance, Vec3& normal) {
  float tEnter = -std::numeric_limits<float>::infinity();
  float tExit = std::numeric_limits<float>::infinity();
  int enterAxis = -1;
  for (int i = 0; i < 3; ++i) {
    // A ray nearly parallel to this pair of planes can't be divided by its direction; it can only
    // hit if it already starts between them.
    if (std::abs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    const float inv = 1.0f / d[i];
    float t1 = (-h[i] - o[i]) * inv;
    float t2 = (h[i] - o[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tEnter) {
      tEnter = t1;
      // The axis entered last is the face that is hit, and it decides the normal.
      enterAxis = i;
    }
    tExit = std::min(tExit, t2);
  }
  // Starting inside (or with the box behind) gives a negative entry.
  if (enterAxis < 0 || tEnter > tExit || tEnter < 0.0f) return false;
  distance = tEnter;
  normal = Vec3(0.0f);
  normal[enterAxis] = d[enterAxis] > 0.0f ? -1.0f : 1.0f;
  return true;
}

Vec3 closestOnSegment(const Vec3& p, const Vec3& a, const Vec3& b) {
  const Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A capsule with no straight part has equal ends; returning here avoids dividing by zero.
  if (len2 <= 0.0f) return a;
  const float s = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * s;
}

// The nearest of three candidates wins: the ball at each end and the side of the cylinder. A cap
// entry hidden inside the cylinder loses to the earlier side hit.
bool rayCapsule(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, float r, float& distance,
                Vec3& normal) {
  const Vec3 onAxis = closestOnSegment(o, a, b);
  // Tests against the whole capsule, because rayBall only notices a start inside its own ball.
  // Without this, a ray starting in the middle section could report the inner side of a cap.
  if (glm::dot(o - onAxis, o - onAxis) < r * r) return false;
  float best = std::numeric_limits<float>::infinity();
  float t = 0.0f;
  if (rayBall(o, d, a, r, t)) best = std::min(best, t);
  if (rayBall(o, d, b, r, t)) best = std::min(best, t);
  // The side of the cylinder between the caps.
  const Vec3 ba = b - a;
  const Vec3 oa = o - a;
  const float baba = glm::dot(ba, ba);
  if (baba > 0.0f) {
    const float bard = glm::dot(ba, d);
    const float baoa = glm::dot(ba, oa);
    // Quadratic for the infinite cylinder, multiplied through by the squared axis length. With a =
    // (0, -1, 0), b = (0, 1, 0), r = 1 and a ray from (-3, 0, 0) along +X, qa = 4, qb = -12, qc =
    // 32 and h = 16, so tc = 2.
    const float qa = baba - bard * bard;
    // A ray almost parallel to the axis would divide by nearly zero; it is left to the caps.
    if (qa > 1e-9f * baba) {
      const float qb = baba * glm::dot(oa, d) - baoa * bard;
      const float qc = baba * glm::dot(oa, oa) - baoa * baoa - r * r * baba;
      const float h = qb * qb - qa * qc;
      if (h >= 0.0f) {
        const float tc = (-qb - std::sqrt(h)) / qa;
        // Position along the axis, scaled so that 0 is a and baba is b. Hits beyond either end
        // belong to the caps.
        const float y = baoa + tc * bard;
        if (tc >= 0.0f && y >= 0.0f && y <= baba) best = std::min(best, tc);
      }
    }
  }
  if (!std::isfinite(best)) return false;
  distance = best;
  const Vec3 p = o + d * best;
  const Vec3 n = p - closestOnSegment(p, a, b);
  const float len = glm::length(n);
  // The length is zero when the hit lies on the axis itself, as with radius 0; the normal then
  // faces back along the ray.
  normal = len > 0.0f ? n / len : -d;
  return true;
}

// Double-sided ray-triangle test; t along the unit ray.
bool rayTriangle(const Vec3& o, const Vec3& d, const Triangle& tri, float& t) {
  const Vec3 e1 = tri.b - tri.a;
  const Vec3 e2 = tri.c - tri.a;
  const Vec3 p = glm::cross(d, e2);
  const float det = glm::dot(e1, p);
  // The ray is parallel to the triangle's plane, or the triangle has no area.
  if (std::abs(det) < 1e-12f) return false;
  const float inv = 1.0f / det;
  const Vec3 s = o - tri.a;
  const float u = glm::dot(s, p) * inv;
  // u and v are the weights of corners b and c. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) and a
  // ray from (0.25, 0.25, 1) along -Z, both are 0.25 and t is 1.
  if (u < 0.0f || u > 1.0f) return false;
  const Vec3 q = glm::cross(s, e1);
  const float v = glm::dot(d, q) * inv;
  if (v < 0.0f || u + v > 1.0f) return false;
  t = glm::dot(e2, q) * inv;
  return t >= 0.0f;
}

// A point is inside when it is behind every face plane. With strict set, a point on the surface
// counts as outside. An empty plane list gives true, so callers must check solid first.
bool insideHull(const std::vector<Vec4>& planes, const Vec3& p, bool strict) {
  for (const Vec4& pl : planes) {
    const float s = glm::dot(Vec3(pl), p) - pl.w;
    if (strict ? s >= 0.0f : s > 0.0f) return false;
  }
  return true;
}

bool rayHull(const QueryShape& s, const Vec3& o, const Vec3& d, float& distance, Vec3& normal) {
  // Strict, so that a ray starting exactly on the surface can still hit it at distance 0.
  if (s.solid && insideHull(s.planes, o, true)) return false;
  float best = std::numeric_limits<float>::infinity();
  const Triangle* hitTri = nullptr;
  float t = 0.0f;
  for (const Triangle& tri : s.triangles)
    if (rayTriangle(o, d, tri, t) && t < best) {
      best = t;
      hitTri = &tri;
    }
  if (!hitTri) return false;
  distance = best;
  Vec3 n = glm::normalize(glm::cross(hitTri->b - hitTri->a, hitTri->c - hitTri->a));
  // A flat hull can be hit from either side, so the normal is turned against the ray.
  normal = glm::dot(n, d) > 0.0f ? -n : n;
  return true;
}

// Closest front-face hit along a segment through Bullet's triangle tree.
struct MeshRay : btTriangleRaycastCallback {
  MeshRay(const btVector3& from, const btVector3& to)
      : btTriangleRaycastCallback(from, to, kF_FilterBackfaces) {}
  btScalar reportHit(const btVector3& hitNormalLocal, btScalar hitFraction, int /*partId*/,
                     int /*triangleIndex*/) override {
    if (hitFraction < best) {
      best = hitFraction;
      normal = hitNormalLocal;
    }
    // Bullet takes the returned fraction as its new limit, so triangles farther away are no longer
    // reported.
    return hitFraction;
  }
  // Hit fractions run from 0 to 1, so 2 means that nothing was hit.
  btScalar best = 2.0f;
  btVector3 normal{0, 0, 0};
};

struct MeshSphere : btTriangleCallback {
  void processTriangle(btVector3* tri, int /*partId*/, int /*triangleIndex*/) override {
    // The callback can't stop Bullet's walk through the tree, so later triangles are merely
    // skipped.
    if (hit) return;
    const Vec3 q = closestPointOnTriangle(center, toVec3(tri[0]), toVec3(tri[1]), toVec3(tri[2]));
    hit = glm::dot(q - center, q - center) <= radius2;
  }
  Vec3 center{0.0f};
  float radius2 = 0.0f;
  bool hit = false;
};

}  // namespace

Vec3 closestPointOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  // Voronoi regions of the vertices, edges and face, in that order.
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  // vc, vb and va are unnormalised weights of corners c, b and a. One that isn't positive puts the
  // point beyond the opposite edge, and the dot products then give the fraction along that edge.
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  // For p = (1, 1, 1) and corners (0, 0, 0), (1, 0, 0), (0, 1, 0), va is -1 and the edge fraction
  // is 0.5, which gives (0.5, 0.5, 0).
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = va + vb + vc;
  if (denom == 0.0f) return a;  // degenerate triangle
  const float v = vb / denom, w = vc / denom;
  return a + ab * v + ac * w;
}

// Resets the hull fields first, so an early return leaves the Hull kind with no triangles; callers
// detect failure by that.
void buildHull(const std::vector<Vec3>& points, QueryShape& out) {
  out.kind = QueryShape::Kind::Hull;
  out.triangles.clear();
  out.planes.clear();
  out.solid = false;
  if (points.size() < 3) return;
  btConvexHullComputer hull;
  // The two zeros ask for no shrinking, which keeps the faces on the given points.
  hull.compute(&points[0].x, static_cast<int>(sizeof(Vec3)), static_cast<int>(points.size()), 0.0f, 0.0f);
  if (hull.vertices.size() < 3) return;
  Vec3 centroid(0.0f);
  for (int i = 0; i < hull.vertices.size(); ++i) centroid += toVec3(hull.vertices[i]);
  centroid /= static_cast<float>(hull.vertices.size());

  std::vector<Vec3> face;
  float extent = 0.0f;
  for (int f = 0; f < hull.faces.size(); ++f) {
    face.clear();
    const btConvexHullComputer::Edge* start = &hull.edges[hull.faces[f]];
    const btConvexHullComputer::Edge* e = start;
    // Walks the ring of edges around one face; the size limit ends the loop if the ring doesn't
    // close.
    do {
      face.push_back(toVec3(hull.vertices[e->getSourceVertex()]));
      e = e->getNextEdgeOfFace();
    } while (e != start && face.size() <= static_cast<std::size_t>(hull.vertices.size()));
    if (face.size() < 3) continue;
    // The cross products of the triangle fan add up to the face's area vector, so slivers weigh
    // little in the normal.
    Vec3 n(0.0f);
    for (std::size_t i = 1; i + 1 < face.size(); ++i)
      n += glm::cross(face[i] - face[0], face[i + 1] - face[0]);
    const float len = glm::length(n);
    if (len <= 0.0f) continue;
    n /= len;
    // The centroid is inside a hull with volume, so the outward normal points away from it.
    if (glm::dot(n, face[0] - centroid) < 0.0f) n = -n;
    out.planes.emplace_back(n, glm::dot(n, face[0]));
    for (std::size_t i = 1; i + 1 < face.size(); ++i) {
      // Wound so that cross(b - a, c - a) points out of the hull.
      Triangle t{face[0], face[i], face[i + 1]};
      if (glm::dot(glm::cross(t.b - t.a, t.c - t.a), n) < 0.0f) std::swap(t.b, t.c);
      out.triangles.push_back(t);
    }
  }
  // A hull with volume has points well off every face's plane.
  for (int i = 0; i < hull.vertices.size(); ++i)
    for (const Vec4& pl : out.planes)
      extent = std::max(extent, std::abs(glm::dot(Vec3(pl), toVec3(hull.vertices[i])) - pl.w));
  float size = 0.0f;
  for (int i = 0; i < hull.vertices.size(); ++i)
    size = std::max(size, glm::length(toVec3(hull.vertices[i]) - centroid));
  // The limit is relative to the hull's size: at size 1, some vertex must be more than 0.00001 off
  // a face plane. A flat hull keeps its triangles but loses its planes, and so acts as a two-sided
  // sheet without an inside.
  out.solid = extent > 1e-5f * std::max(size, 1e-6f);
  if (!out.solid) out.planes.clear();
}

// distance and normal are valid only when this returns true; a hit beyond maxDistance may already
// have written them.
bool QueryShape::raycast(const Vec3& o, const Vec3& d, float maxDistance, float& distance,
                         Vec3& normal) const {
  bool hit = false;
  switch (kind) {
    case Kind::None: return false;
    case Kind::Box: hit = rayBox(o, d, halfExtents, distance, normal); break;
    case Kind::Sphere:
      hit = rayBall(o, d, Vec3(0.0f), radius, distance);
      if (hit) normal = glm::normalize(o + d * distance);
      break;
    case Kind::Capsule: {
      const Vec3 a = axisVector(axis) * -halfSegment;
      hit = rayCapsule(o, d, a, -a, radius, distance, normal);
      break;
    }
    case Kind::Hull: hit = rayHull(*this, o, d, distance, normal); break;
    case Kind::Mesh: {
      // The tree is searched along a segment, so an infinite range has no end point to give it.
      if (!mesh || !std::isfinite(maxDistance)) return false;
      const btVector3 from = toBt(o);
      const btVector3 to = toBt(o + d * maxDistance);
      MeshRay cb(from, to);
      mesh->performRaycast(&cb, from, to);
      if (cb.best > 1.0f) return false;
      // The fraction is of the whole segment: 0.25 with a range of 20 is distance 5.
      distance = cb.best * maxDistance;
      normal = glm::normalize(toVec3(cb.normal));
      return true;
    }
  }
  return hit && distance <= maxDistance;
}

bool QueryShape::overlapsSphere(const Vec3& c, float r) const {
  switch (kind) {
    case Kind::None: return false;
    case Kind::Box: {
      // A centre inside the box clamps to itself and gives distance 0. With half extents 1, centre
      // (3, 0, 0) and r = 2, the nearest point is (1, 0, 0) and the spheres's surface just
      // touches.
      const Vec3 q = glm::clamp(c, -halfExtents, halfExtents);
      return glm::dot(q - c, q - c) <= r * r;
    }
    case Kind::Sphere: return glm::dot(c, c) <= (radius + r) * (radius + r);
    case Kind::Capsule: {
      const Vec3 a = axisVector(axis) * -halfSegment;
      const Vec3 q = closestOnSegment(c, a, -a);
      return glm::dot(q - c, q - c) <= (radius + r) * (radius + r);
    }
    case Kind::Hull: {
      // A small sphere deep inside the hull reaches none of its triangles, so the planes must
      // catch it.
      if (solid && insideHull(planes, c, false)) return true;
      for (const Triangle& t : triangles) {
        const Vec3 q = closestPointOnTriangle(c, t.a, t.b, t.c);
        if (glm::dot(q - c, q - c) <= r * r) return true;
      }
      return false;
    }
    case Kind::Mesh: {
      if (!mesh) return false;
      MeshSphere cb;
      cb.center = c;
      cb.radius2 = r * r;
      // The sphere's bounding box only preselects triangles; MeshSphere makes the exact test. A
      // mesh has no inside here, so a sphere enclosed by it without reaching a triangle doesn't
      // overlap.
      const Vec3 lo = c - Vec3(r), hi = c + Vec3(r);
      mesh->processAllTriangles(&cb, toBt(lo), toBt(hi));
      return cb.hit;
    }
  }
  return false;
}

}  // namespace engine::physics

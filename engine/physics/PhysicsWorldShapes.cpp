// Shape building: a collider's description becomes Bullet's shape and the exact query geometry,
// at its object's scale.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/TriangleMesh.h"

namespace engine::physics {

namespace {
// Margin of hull shapes in the simulation; Bullet pads hulls outwards by it.
constexpr float kHullMargin = 0.01f;

std::string where(const Collider& c) {
  return std::string(c.type().name) + " on '" + c.object().path() + "'";
}
}  // namespace

// Rebuilds the record from the collider's current description. The shape for the simulation and
// the query geometry are set together; a case that breaks early leaves the shape null and the
// query at Kind::None, so both agree that nothing is there.
void buildShape(ColliderRecord& c, const Vec3& scale, bool onBody, Log& log) {
  c.desc = c.collider->shapeDesc();
  const ShapeDesc& d = c.desc;
  // The mesh shape points into meshArray, which points into the two vectors, so they are dropped
  // in that order.
  c.shape.reset();
  c.meshArray.reset();
  c.meshVertices.clear();
  c.meshIndices.clear();
  c.query = physics::QueryShape{};
  // Sizes use the absolute scale so that mirroring can't make them negative; the centre and the
  // mesh points use the signed scale and do get mirrored.
  const Vec3 s = glm::abs(scale);
  if (!finite(d.center) || !finite(scale)) {
    log.warning(where(*c.collider) + ": centre or scale is not finite; the collider has no shape");
    return;
  }
  c.localCenter = d.center * scale;
  switch (d.kind) {
    case ShapeDesc::Kind::Box: {
      // The size holds full edge lengths: size 2 under scale -3 gives a half extent of 3.
      const Vec3 h = glm::abs(d.size) * 0.5f * s;
      if (!finite(h)) break;
      c.shape = std::make_unique<btBoxShape>(toBt(h));
      c.query.kind = physics::QueryShape::Kind::Box;
      c.query.halfExtents = h;
      break;
    }
    case ShapeDesc::Kind::Sphere: {
      // A ball can't become an ellipsoid, so the largest axis wins: radius 0.5 under scale (1, 2,
      // 3) becomes 1.5.
      const float r = std::abs(d.radius) * std::max({s.x, s.y, s.z});
      if (!std::isfinite(r)) break;
      c.shape = std::make_unique<btSphereShape>(r);
      c.query.kind = physics::QueryShape::Kind::Sphere;
      c.query.radius = r;
      break;
    }
    case ShapeDesc::Kind::Capsule: {
      int axis = d.direction;
      if (axis < 0 || axis > 2) {
        log.warning(where(*c.collider) + ": direction " + std::to_string(axis) +
                    " is not 0 (X), 1 (Y) or 2 (Z); using Y");
        axis = 1;
      }
      const float r = std::abs(d.radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
      // The height includes both caps. At unit scale, height 2 and radius 0.5 leave a half segment
      // of 0.5; a height below the diameter clamps to 0, which is a ball.
      const float half = std::max(0.0f, std::abs(d.height) * s[axis] * 0.5f - r);
      if (!std::isfinite(r) || !std::isfinite(half)) break;
      if (axis == 0) {
        c.shape = std::make_unique<btCapsuleShapeX>(r, 2.0f * half);
      } else if (axis == 1) {
        c.shape = std::make_unique<btCapsuleShape>(r, 2.0f * half);
      } else {
        c.shape = std::make_unique<btCapsuleShapeZ>(r, 2.0f * half);
      }
      c.query.kind = physics::QueryShape::Kind::Capsule;
      c.query.radius = r;
      c.query.halfSegment = half;
      c.query.axis = axis;
      break;
    }
    case ShapeDesc::Kind::Mesh: {
      if (!d.mesh || d.mesh->empty()) break;
      std::vector<Vec3> points;
      points.reserve(d.mesh->vertices().size());
      for (const Vec3& v : d.mesh->vertices()) points.push_back(v * scale);
      // Bullet's triangle tree shape is meant for static geometry, so a mesh on a body becomes a
      // hull even when it isn't marked convex.
      if (d.convex || onBody) {
        physics::buildHull(points, c.query);
        // No triangles means too few points or no face with area. The reset also undoes the Hull
        // kind that buildHull has already set.
        if (c.query.triangles.empty()) {
          c.query = physics::QueryShape{};
          break;
        }
        auto hull = std::make_unique<btConvexHullShape>(&points[0].x, static_cast<int>(points.size()),
                                                        static_cast<int>(sizeof(Vec3)));
        hull->setMargin(kHullMargin);
        c.shape = std::move(hull);
        break;
      }
      for (const Vec3& p : points) c.meshVertices.insert(c.meshVertices.end(), {p.x, p.y, p.z});
      // A mirroring scale turns the triangles over; keep their front faces outside.
      const bool mirrored = scale.x * scale.y * scale.z < 0.0f;
      const auto& idx = d.mesh->indices();
      c.meshIndices.reserve(idx.size());
      for (std::size_t i = 0; i < idx.size(); i += 3) {
        c.meshIndices.push_back(static_cast<int>(idx[i]));
        // Swapping two corners reverses the winding: under scale (-1, 1, 1), triangle 0, 1, 2 is
        // stored as 0, 2, 1.
        c.meshIndices.push_back(static_cast<int>(idx[mirrored ? i + 2 : i + 1]));
        c.meshIndices.push_back(static_cast<int>(idx[mirrored ? i + 1 : i + 2]));
      }
      // The array keeps pointers into the record's vectors instead of copies. Both must be
      // completely filled before this and stay untouched while the shape lives.
      c.meshArray = std::make_unique<btTriangleIndexVertexArray>(
          static_cast<int>(c.meshIndices.size() / 3), c.meshIndices.data(), static_cast<int>(3 * sizeof(int)),
          static_cast<int>(points.size()), c.meshVertices.data(), static_cast<int>(3 * sizeof(btScalar)));
      auto mesh = std::make_unique<btBvhTriangleMeshShape>(c.meshArray.get(), true);
      c.query.kind = physics::QueryShape::Kind::Mesh;
      // Taken before the move below, which empties the local pointer; the record's shape remains
      // the owner.
      c.query.mesh = mesh.get();
      c.shape = std::move(mesh);
      break;
    }
  }
}

}  // namespace engine::physics

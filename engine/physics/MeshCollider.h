// A collider made from a triangle mesh asset, used as it is or as its convex hull.
#pragma once

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/TriangleMesh.h"

namespace engine {

// Without a mesh (or with an empty one) the collider is live but has no shape: nothing meets it.
// A non-convex mesh is a surface: rays hit the front side of its triangles only (the side that
// cross(b - a, c - a) points to), and overlaps meet its triangles, not the space they enclose.
// On an object with a Rigidbody the convex hull is always used, since bodies cannot carry open
// surfaces.
class MeshCollider : public Collider {
 public:
  static constexpr const char* kTypeName = "MeshCollider";
  static void describe(TypeBuilder<MeshCollider>& t) {
    describeCommon(t);
    t.field("mesh", &MeshCollider::mesh_).field("convex", &MeshCollider::convex_);
  }

  const std::shared_ptr<TriangleMesh>& mesh() const { return mesh_; }
  void setMesh(std::shared_ptr<TriangleMesh> mesh) {
    mesh_ = std::move(mesh);
    shapeChanged();
  }
  bool convex() const { return convex_; }
  void setConvex(bool on) {
    convex_ = on;
    shapeChanged();
  }

  ShapeDesc shapeDesc() const override {
    ShapeDesc d;
    d.kind = ShapeDesc::Kind::Mesh;
    d.isTrigger = isTrigger_;
    d.center = center_;
    d.convex = convex_;
    d.mesh = mesh_.get();
    return d;
  }

 private:
  std::shared_ptr<TriangleMesh> mesh_;
  bool convex_ = false;
};

}  // namespace engine

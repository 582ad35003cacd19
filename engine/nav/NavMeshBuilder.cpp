// The Recast pipeline for one tile: rasterize, filter, erode by the agent radius, partition into
// regions, trace contours, build polygons and their height detail, then pack them for Detour.
#include "engine/nav/NavMeshBuilder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

namespace engine {

namespace {

// Recast reports failures through its context; keep the errors for the exception text.
class BuildContext : public rcContext {
 public:
  // True switches logging on in rcContext, without which doLog would not be called.
  BuildContext() : rcContext(true) {}
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    // A negative length cast to size_t would become enormous, hence the clamp to 0.
    errors.append(msg, static_cast<std::size_t>(std::max(0, len)));
  }
};

// Recast objects must go back through Recast's own free functions. Held in unique_ptr with these
// deleters, they are also released when fail() throws halfway through a stage.
struct HeightfieldDeleter {
  void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
  void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
  void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
  void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
  void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Detour's query filter passes a polygon when its flags share a bit with the filter's include
// flags, so a polygon with flags 0 is never walked on.
constexpr unsigned short kWalkFlag = 1;

[[noreturn]] void fail(const std::string& what, const BuildContext& ctx) {
  throw NavMeshBuildError("navigation mesh: " + what + (ctx.errors.empty() ? "" : " (" + ctx.errors + ")"));
}

// Shifts take the low byte first, so the result does not depend on the machine's byte order.
// Unlike the geometry hash, -0 and 0 count as different here.
void hashFloat(std::uint64_t& h, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 4; ++i) {
    h ^= (bits >> (8 * i)) & 0xffu;
    h *= 1099511628211ull;
  }
}

}  // namespace

std::uint64_t NavMeshBuildSettings::hash() const {
  std::uint64_t h = 1469598103934665603ull;
  // Two settings that differ only in a field absent from this list get the same hash, so a new
  // setting that affects the mesh belongs here. The order of the list is part of the result.
  for (float v : {cellSize, cellHeight, agentRadius, agentHeight, agentMaxClimb, agentMaxSlope, regionMinSize,
                  regionMergeSize, edgeMaxLength, edgeMaxError, detailSampleDistance, detailSampleMaxError})
    hashFloat(h, v);
  return h;
}

// Scans all ground triangles and keeps the surface under (x, z) whose height is closest to nearY.
// With floors at 0 and 3, nearY 2.5 and tolerance 1, the gaps are 2.5 and 0.5, so the answer is 3.
// Empty when no surface lies within the tolerance.
std::optional<float> NavMeshData::groundHeight(float x, float z, float nearY, float tolerance) const {
  std::optional<float> best;
  float bestGap = tolerance;
  for (const GroundTriangle& t : ground) {
    // The bounds are 2D, so their y component holds world z.
    if (x < t.min.x || x > t.max.x || z < t.min.y || z > t.max.y) continue;
    // Barycentric weights on the ground plane; a point on an edge belongs to both triangles.
    const float d = (t.b.z - t.c.z) * (t.a.x - t.c.x) + (t.c.x - t.b.x) * (t.a.z - t.c.z);
    // d is twice the signed area seen from above. Near zero the triangle is vertical or degenerate
    // and the divisions below would blow up. Its sign cancels out in the weights, so either
    // winding works.
    if (std::fabs(d) < 1e-12f) continue;
    const float wa = ((t.b.z - t.c.z) * (x - t.c.x) + (t.c.x - t.b.x) * (z - t.c.z)) / d;
    const float wb = ((t.c.z - t.a.z) * (x - t.c.x) + (t.a.x - t.c.x) * (z - t.c.z)) / d;
    const float wc = 1.0f - wa - wb;
    // A little slack, so that rounding cannot make a point on a shared edge miss both triangles.
    constexpr float kEdge = -1e-5f;
    if (wa < kEdge || wb < kEdge || wc < kEdge) continue;
    // Where all three corners share a height, report it exactly rather than as a weighted sum.
    const float y = (t.a.y == t.b.y && t.b.y == t.c.y) ? t.a.y : wa * t.a.y + wb * t.b.y + wc * t.c.y;
    const float gap = std::fabs(y - nearY);
    // bestGap starts as the tolerance and shrinks with each hit, so one test serves both limits. A
    // gap equal to the tolerance still counts, and on a tie the later triangle wins.
    if (gap <= bestGap) {
      bestGap = gap;
      best = y;
    }
  }
  return best;
}

namespace {

// The geometry as Recast takes it: flat vertex and index arrays.
struct TriangleSoup {
  std::vector<float> verts;
  std::vector<int> tris;
  std::vector<bool> walkable;
  int vertexCount() const { return static_cast<int>(verts.size() / 3); }
  int triangleCount() const { return static_cast<int>(tris.size() / 3); }
};

struct Polygons {
  std::unique_ptr<rcPolyMesh, PolyMeshDeleter> mesh;
  std::unique_ptr<rcPolyMeshDetail, DetailDeleter> detail;
};

void checkSettings(const NavMeshBuildSettings& s, const BuildContext& ctx) {
  // Written as !(x > 0) so that NaN is refused as well. configure() divides by the cell sizes, so
  // this has to run first.
  if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f) || !(s.agentHeight > 0.0f) || s.agentRadius < 0.0f ||
      s.agentMaxClimb < 0.0f || !(s.agentMaxSlope > 0.0f && s.agentMaxSlope < 90.0f))
    fail(
        "cell sizes and agent height must be positive, the radius and climb not negative, the slope in (0, "
        "90)",
        ctx);
}

rcConfig configure(const NavMeshBuildSettings& s, const TriangleSoup& soup, const BuildContext& ctx) {
  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Rounded against the agent, so voxels never allow more than was asked. With cells 0.2 wide and
  // 0.3 high, height 2 becomes 7 cells, climb 0.5 becomes 1 and radius 0.5 becomes 3.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / cfg.cs);
  cfg.maxSimplificationError = s.edgeMaxError;
  // Region sizes are given as the side of a square in cells and Recast wants the area: 8 becomes
  // 64.
  cfg.minRegionArea = static_cast<int>(s.regionMinSize * s.regionMinSize);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeSize * s.regionMergeSize);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  // Recast takes 0 as no extra height samples, and anything under 0.9 cells is treated that way.
  // With 0.25 cells, a distance of 6 becomes 1.5 units.
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.0f : cfg.cs * s.detailSampleDistance;
  cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
  // Blocking triangles count toward the bounds too, so a far-off wall enlarges the grid.
  rcCalcBounds(soup.verts.data(), soup.vertexCount(), cfg.bmin, cfg.bmax);
  rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
  // One tile: its polygon vertices are 16-bit cell coordinates.
  if (cfg.width <= 0 || cfg.height <= 0 || cfg.width > 4000 || cfg.height > 4000)
    fail("the geometry spans " + std::to_string(cfg.width) + " x " + std::to_string(cfg.height) +
             " cells; one tile holds at most 4000 x 4000 (raise the cell size)",
         ctx);
  return cfg;
}

// Walkable triangles flat enough to stand on get the walkable area; everything else blocks.
std::vector<unsigned char> markAreas(BuildContext& ctx, const rcConfig& cfg, const TriangleSoup& soup) {
  // Blocking triangles keep RC_NULL_AREA but are still rasterized, which is how they take room
  // away.
  std::vector<unsigned char> areas(static_cast<std::size_t>(soup.triangleCount()), RC_NULL_AREA);
  std::vector<int> walkTris;
  std::vector<std::size_t> walkIndex;
  for (int t = 0; t < soup.triangleCount(); ++t) {
    if (!soup.walkable[static_cast<std::size_t>(t)]) continue;
    for (int k = 0; k < 3; ++k) walkTris.push_back(soup.tris[static_cast<std::size_t>(t * 3 + k)]);
    walkIndex.push_back(static_cast<std::size_t>(t));
  }
  std::vector<unsigned char> walkAreas(walkIndex.size(), RC_NULL_AREA);
  // Recast would mark any triangle that is flat enough, so it is given only the walkable ones and
  // walkIndex leads the results back. With flags true, false, true, walkIndex is {0, 2} and
  // walkAreas[1] lands in areas[2].
  rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, soup.verts.data(), soup.vertexCount(),
                          walkTris.data(), static_cast<int>(walkIndex.size()), walkAreas.data());
  for (std::size_t i = 0; i < walkIndex.size(); ++i) areas[walkIndex[i]] = walkAreas[i];
  return areas;
}

// Voxels, filtered to where an agent can stand, eroded by its radius and split into regions.
std::unique_ptr<rcCompactHeightfield, CompactDeleter> voxelize(BuildContext& ctx, const rcConfig& cfg,
                                                               const TriangleSoup& soup,
                                                               const std::vector<unsigned char>& areas) {
  std::unique_ptr<rcHeightfield, HeightfieldDeleter> hf(rcAllocHeightfield());
  if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    fail("out of memory for the voxel grid", ctx);
  if (!rcRasterizeTriangles(&ctx, soup.verts.data(), soup.vertexCount(), soup.tris.data(), areas.data(),
                            soup.triangleCount(), *hf, cfg.walkableClimb))
    fail("rasterizing the geometry failed", ctx);
  // The order matters. This filter makes low obstacles within climbing reach walkable, and the
  // next two remove ledges and spots with too little headroom. Run last, it could bring back spans
  // they had removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

  std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
  if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf))
    fail("building the compact heightfield failed", ctx);
  // The compact form replaces the voxel grid, so its memory is released before the remaining
  // stages.
  hf.reset();
  // Shrinks the walkable area by the radius, so that path queries can treat the agent as a point.
  // It comes before the distance field and regions, which are built from what is left.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) fail("eroding by the agent radius failed", ctx);
  // rcBuildRegions reads this field, so it cannot be left out or moved after it.
  if (!rcBuildDistanceField(&ctx, *chf)) fail("building the distance field failed", ctx);
  // The border size is 0 because a single tile has no neighbours to overlap.
  if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea))
    fail("building regions failed", ctx);
  return chf;
}

// Region contours become polygons, with the height detail an agent's feet follow.
Polygons buildPolygons(BuildContext& ctx, const rcConfig& cfg, rcCompactHeightfield& chf) {
  std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
    fail("tracing contours failed", ctx);
  Polygons p;
  p.mesh.reset(rcAllocPolyMesh());
  if (!p.mesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *p.mesh))
    fail("building polygons failed", ctx);
  // The detail step samples heights from chf, so the compact heightfield has to outlive the
  // contours.
  p.detail.reset(rcAllocPolyMeshDetail());
  if (!p.detail ||
      !rcBuildPolyMeshDetail(&ctx, *p.mesh, chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *p.detail))
    fail("building the height detail failed", ctx);
  // Recast does not treat an empty mesh as a failure, so it is caught here.
  if (p.mesh->npolys == 0)
    fail("no walkable surface is left once the agent's radius, height and slope are applied", ctx);
  // Recast allocates the flags but leaves filling them to the caller.
  for (int i = 0; i < p.mesh->npolys; ++i)
    p.mesh->flags[i] = p.mesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
  return p;
}

// The polygons packed into the tile Detour loads.
void packTile(const BuildContext& ctx, const NavMeshBuildSettings& s, const rcConfig& cfg, const Polygons& p,
              NavMeshData& data) {
  const rcPolyMesh& pmesh = *p.mesh;
  const rcPolyMeshDetail& dmesh = *p.detail;
  // Zeroed, so fields not set below, such as off-mesh connections and the tile position, mean none
  // or 0.
  dtNavMeshCreateParams params{};
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  // These three are in world units, unlike their namesakes in cfg, which count cells.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  // The bounding volume tree lets Detour find polygons near a point without testing each one.
  params.buildBvTree = true;
  unsigned char* raw = nullptr;
  int rawSize = 0;
  if (!dtCreateNavMeshData(&params, &raw, &rawSize))
    fail("packing the polygons failed (too many vertices?)", ctx);
  // Detour allocated raw, so the bytes are copied out and the buffer goes back through dtFree.
  data.tile.assign(raw, raw + rawSize);
  dtFree(raw);
  data.polygonCount = pmesh.npolys;
  data.boundsMin = Vec3(pmesh.bmin[0], pmesh.bmin[1], pmesh.bmin[2]);
  data.boundsMax = Vec3(pmesh.bmax[0], pmesh.bmax[1], pmesh.bmax[2]);
}

// The walkable source triangles, kept exact for ground-height queries.
void collectGround(const NavMeshBuildSettings& s, const TriangleSoup& soup,
                   const std::vector<unsigned char>& areas, NavMeshData& data) {
  // The smallest upward part of a unit normal that is still walkable: a 60 degree limit gives 0.5.
  const float minUp = std::cos(s.agentMaxSlope * kDegToRad);
  for (int t = 0; t < soup.triangleCount(); ++t) {
    // Areas were set before erosion, so ground also covers the strip along walls that the mesh
    // leaves out.
    if (areas[static_cast<std::size_t>(t)] != RC_WALKABLE_AREA) continue;
    auto vertex = [&](int k) {
      const auto i = static_cast<std::size_t>(soup.tris[static_cast<std::size_t>(t * 3 + k)]) * 3;
      return Vec3(soup.verts[i], soup.verts[i + 1], soup.verts[i + 2]);
    };
    NavMeshData::GroundTriangle g{vertex(0), vertex(1), vertex(2), {}, {}};
    const Vec3 n = glm::cross(g.b - g.a, g.c - g.a);
    const float len = glm::length(n);
    // A zero length means a triangle without area, and testing it first avoids dividing by 0.
    if (len <= 0.0f || n.y / len < minUp) continue;
    g.min = Vec2(std::min({g.a.x, g.b.x, g.c.x}), std::min({g.a.z, g.b.z, g.c.z}));
    g.max = Vec2(std::max({g.a.x, g.b.x, g.c.x}), std::max({g.a.z, g.b.z, g.c.z}));
    data.ground.push_back(g);
  }
}

}  // namespace

// Runs the stages in order, each on the result of the one before. A stage that fails throws, so
// the caller gets a complete mesh or an exception. The same soup and areas serve both the voxels
// and the ground triangles, so their triangle order must not change in between.
std::shared_ptr<const NavMeshData> NavMeshBuilder::build(const NavGeometry& geometry,
                                                         const NavMeshBuildSettings& s) {
  const auto started = std::chrono::steady_clock::now();
  BuildContext ctx;
  checkSettings(s, ctx);
  TriangleSoup soup;
  geometry.triangulate(soup.verts, soup.tris, soup.walkable);
  // Has to come before configure(), because rcCalcBounds reads the first vertex unconditionally.
  if (soup.triangleCount() == 0)
    fail("the geometry is empty (no walkable surface or blocking box was collected)", ctx);

  const rcConfig cfg = configure(s, soup, ctx);
  const std::vector<unsigned char> areas = markAreas(ctx, cfg, soup);
  const auto chf = voxelize(ctx, cfg, soup, areas);
  const Polygons polygons = buildPolygons(ctx, cfg, *chf);

  auto data = std::make_shared<NavMeshData>();
  packTile(ctx, s, cfg, polygons, *data);
  collectGround(s, soup, areas, *data);
  data->buildMilliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  return data;
}

}  // namespace engine

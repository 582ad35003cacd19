// The browser build's Recast and Detour: the functions the navigation module calls, answered by
// the navigation library the page loads beside the game (a separate WebAssembly module with a
// JS API, see web/nav). The module's own code (NavMeshBuilder.cpp, NavMeshSystem.cpp) is the
// desktop's, compiled against the same headers, so both platforms build the mesh from the same
// geometry and settings in the same steps and drive the same crowd.
//
// Objects that live in the library (heightfields, contours, the mesh, its query, the crowd) are
// known here by a handle. What the module reads field by field stays mirrored here: the
// polygons once built, and each crowd agent, copied back after every crowd call; the agent
// fields the module writes (velocities, position) go over before the next crowd call.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourStatus.h>
#include <Recast.h>

// The bridge (web/nav/library.js). Handles are small positive integers, 0 for none.
extern "C" {
// Answers Recast and Detour calls by passing them over a C bridge to a library that holds the real
// objects. A map from the address of each struct allocated here to its library handle ties the two
// sides together, so a struct must come from its alloc function before any call uses it. The mesh
// build runs through handles until the polygons and their detail are copied into arrays here, from
// which the tile is then packed. Crowd calls first push edited agents over, then act, and most of
// them pull the result back into the mirrored agents.
int sl_nav_ready();
int sl_nav_new(int kind);
void sl_nav_delete(int handle);
void sl_nav_calc_bounds(const float* verts, int nv, float* bmin, float* bmax);
void sl_nav_calc_grid_size(const float* bmin, const float* bmax, float cs, int* w, int* h);
void sl_nav_mark_walkable(float slope, const float* verts, int nv, const int* tris, int nt,
                          unsigned char* areas);
int sl_nav_create_heightfield(int hf, int w, int h, const float* bmin, const float* bmax, float cs, float ch);
int sl_nav_rasterize(const float* verts, int nv, const int* tris, const unsigned char* areas, int nt, int hf,
                     int mergeThreshold);
// Parameter which selects the filter: 0 low hanging obstacles, 1 ledges, 2 low height. A size the
// chosen filter does not use is passed as 0.
void sl_nav_filter(int which, int hf, int walkableHeight, int walkableClimb);
int sl_nav_build_compact(int walkableHeight, int walkableClimb, int hf, int chf);
int sl_nav_erode(int radius, int chf);
int sl_nav_distance_field(int chf);
int sl_nav_regions(int chf, int borderSize, int minArea, int mergeArea);
int sl_nav_contours(int chf, float maxError, int maxEdgeLen, int cset, int flags);
// Builds the polygons and reports their sizes: nverts, npolys, maxpolys, nvp, borderSize, then
// bmin, bmax, cs, ch, maxEdgeError as floats.
int sl_nav_poly_mesh(int cset, int nvp, int mesh, int* ints, float* floats);
void sl_nav_poly_mesh_copy(int mesh, unsigned short* verts, unsigned short* polys, unsigned short* regs,
                           unsigned short* flags, unsigned char* areas);
// nmeshes, nverts, ntris.
int sl_nav_detail_mesh(int mesh, int chf, float sampleDist, float sampleMaxError, int dmesh, int* ints);
void sl_nav_detail_mesh_copy(int dmesh, unsigned int* meshes, float* verts, unsigned char* tris);
// Packs the tile from the polygons (with the flags and areas given here) and returns its size;
// the bytes follow with sl_nav_tile_take.
int sl_nav_create_tile(int mesh, int dmesh, const unsigned short* flags, const unsigned char* areas,
                       const float* scalars, int buildBvTree);
void sl_nav_tile_take(unsigned char* out);
int sl_nav_mesh_init(int mesh, const unsigned char* data, int size);
int sl_nav_query_init(int query, int mesh, int maxNodes);
unsigned int sl_nav_nearest_poly(int query, const float* center, const float* extents, float* nearest);
unsigned int sl_nav_raycast(int query, unsigned int startRef, const float* start, const float* end, float* t,
                            float* normal, unsigned int* path, int* count, int maxPath);
unsigned int sl_nav_find_path(int query, unsigned int startRef, unsigned int endRef, const float* start,
                              const float* end, unsigned int* path, int* count, int maxPath);
unsigned int sl_nav_closest_point(int query, unsigned int ref, const float* pos, float* closest);
unsigned int sl_nav_straight_path(int query, const float* start, const float* end, const unsigned int* path,
                                  int pathSize, float* straight, unsigned char* flags, unsigned int* refs,
                                  int* count, int maxStraight, int options);
int sl_nav_crowd_init(int crowd, int maxAgents, float maxRadius, int mesh);
// params: radius, height, maxAcceleration, maxSpeed, collisionQueryRange, pathOptimizationRange,
// separationWeight, then updateFlags, obstacleAvoidanceType, queryFilterType as floats.
int sl_nav_crowd_add(int crowd, const float* pos, const float* params);
void sl_nav_crowd_params(int crowd, int idx, const float* params);
void sl_nav_crowd_remove(int crowd, int idx);
int sl_nav_crowd_request(int crowd, int idx, unsigned int ref, const float* pos);
int sl_nav_crowd_reset(int crowd, int idx);
void sl_nav_crowd_update(int crowd, float dt);
// Copies agent idx out (see Snapshot) / writes the fields the module may change back.
void sl_nav_agent_read(int crowd, int idx, int* ints, float* floats, unsigned int* path, int maxPath);
void sl_nav_agent_write(int crowd, int idx, const float* floats);
int sl_nav_agent_move_position(int crowd, int query, int idx, const float* to);
}

namespace {

// These numbers cross the bridge as they are in sl_nav_new, so reordering them changes what the
// library is asked to create.
enum Kind : int {
  kContext = 1,
  kHeightfield,
  kCompact,
  kContours,
  kPolyMesh,
  kDetail,
  kNavMesh,
  kQuery,
  kCrowd,
};

// Handles of the objects allocated here: each struct allocated here stands for its library
// object. The mesh, its query, the crowd and the voxel stages are storage for a handle only and
// their members are never touched; the polygons and the agents are mirrored.
std::unordered_map<const void*, int>& handles() {
  static std::unordered_map<const void*, int> map;
  return map;
}
// Gives 0, the bridge's value for no handle, for null or for an address not allocated here.
int handleOf(const void* p) {
  auto it = handles().find(p);
  return it == handles().end() ? 0 : it->second;
}

// Returns null when the library is not ready, memory runs out or no handle is given, and leaves
// nothing behind in any of these cases. The storage is zeroed and no constructor runs, so array
// pointers in the polygon structs start out null and their free functions can run on a mesh that
// was never built.
template <typename T>
T* allocMirror(Kind kind) {
  if (!sl_nav_ready()) return nullptr;
  void* mem = std::calloc(1, sizeof(T));
  if (!mem) return nullptr;
  const int h = sl_nav_new(kind);
  if (!h) {
    std::free(mem);
    return nullptr;
  }
  handles()[mem] = h;
  return static_cast<T*>(mem);
}

// The handle has to be looked up before its entry goes, and the entry has to go before the memory:
// malloc may give the same address to a later object, which must not inherit the old handle. No
// destructor runs, matching the allocation.
void freeMirror(void* p) {
  if (!p) return;
  if (const int h = handleOf(p)) sl_nav_delete(h);
  handles().erase(p);
  std::free(p);
}

// Agent fields as the bridge copies them: ints, floats, then the corridor's polygons.
namespace snap {
// Index of each value in the int array. The corner flags start at 7 and take one int for each of
// the 4 corners, so IntCount is 11. The bridge fills the array by position, so both sides have to
// change together.
enum Int : int {
  Active,
  State,
  Partial,
  Corners,
  TargetState,
  TargetRef,
  PathCount,
  CornerFlags,
  IntCount = CornerFlags + 4
};
// Offsets into the float array; a vector takes three places, so Vel at 3 ends where Dvel at 6
// begins. Four corners of three floats from 22 on make FloatCount 34.
enum Float : int {
  Npos = 0,
  Vel = 3,
  Dvel = 6,
  Nvel = 9,
  DesiredSpeed = 12,
  TargetPos = 13,
  CorridorPos = 16,
  CorridorTarget = 19,
  CornerVerts = 22,
  FloatCount = CornerVerts + DT_CROWDAGENT_MAX_CORNERS * 3
};
}  // namespace snap

// Capacity of each mirrored corridor and of the buffer pull() reads into. Sharing the number means
// a path that fits the buffer also fits the corridor.
constexpr int kCorridorPolys = 256;

// Both arrays have maxAgents entries and use the library's agent index, so an index needs no
// translation between the two sides.
struct CrowdMirror {
  int maxAgents = 0;
  std::unique_ptr<dtCrowdAgent[]> agents;
  // Set by getEditableAgent() and cleared by update(); push() sends only the agents marked here.
  std::unique_ptr<bool[]> edited;
  int query = 0;  // the mesh query that moves corridors (the last one initialised on the crowd's mesh)
};
std::unordered_map<const dtCrowd*, CrowdMirror>& crowds() {
  static std::unordered_map<const dtCrowd*, CrowdMirror> map;
  return map;
}
// The last query initialised on each mesh, for moving corridors on that mesh.
std::unordered_map<int, int>& meshQueries() {
  static std::unordered_map<int, int> map;
  return map;
}
// Maps a crowd handle to the handle of its mesh, so that a query initialised after the crowd can
// find the crowds it serves.
std::unordered_map<int, int>& crowdMeshes() {
  static std::unordered_map<int, int> map;
  return map;
}

// The order is the one listed at sl_nav_crowd_add, and out needs room for 10 floats. The flags and
// the two type numbers are small integers, which a float holds exactly.
void paramsToFloats(const dtCrowdAgentParams& p, float* out) {
  out[0] = p.radius;
  out[1] = p.height;
  out[2] = p.maxAcceleration;
  out[3] = p.maxSpeed;
  out[4] = p.collisionQueryRange;
  out[5] = p.pathOptimizationRange;
  out[6] = p.separationWeight;
  out[7] = static_cast<float>(p.updateFlags);
  out[8] = static_cast<float>(p.obstacleAvoidanceType);
  out[9] = static_cast<float>(p.queryFilterType);
}

}  // namespace

// --- Detour's corridor and boundary, as mirrors -----------------------------------------------

dtPathCorridor::dtPathCorridor() : m_pos{}, m_target{}, m_path(nullptr), m_npath(0), m_maxPath(0) {}
// Frees the path with the partner of the dtAlloc in init(). It runs when a crowd's agent array is
// destroyed.
dtPathCorridor::~dtPathCorridor() {
  dtFree(m_path);
}
// May be called again: the old path is released first. If the allocation fails, m_maxPath is 0,
// and reset() and setCorridor() then store no polygons instead of writing through a null path.
bool dtPathCorridor::init(const int maxPath) {
  dtFree(m_path);
  m_path =
      static_cast<dtPolyRef*>(dtAlloc(sizeof(dtPolyRef) * static_cast<std::size_t>(maxPath), DT_ALLOC_PERM));
  m_npath = 0;
  m_maxPath = m_path ? maxPath : 0;
  return m_path != nullptr;
}
// Puts the position and the target on the same point, so a corridor with another target needs
// setCorridor() afterwards.
void dtPathCorridor::reset(dtPolyRef ref, const float* pos) {
  dtVcopy(m_pos, pos);
  dtVcopy(m_target, pos);
  if (m_maxPath > 0) m_path[0] = ref;
  m_npath = m_maxPath > 0 ? 1 : 0;
}
// Leaves the position alone and cuts a path that is too long at its far end: 300 polygons given to
// a capacity of 256 keep the first 256. An empty path skips the copy and only sets the count to 0.
void dtPathCorridor::setCorridor(const float* target, const dtPolyRef* polys, const int npath) {
  dtVcopy(m_target, target);
  m_npath = npath < m_maxPath ? npath : m_maxPath;
  if (m_npath > 0) std::memcpy(m_path, polys, sizeof(dtPolyRef) * static_cast<std::size_t>(m_npath));
}

namespace {
// Which crowd and agent a mirrored corridor belongs to.
struct CorridorOwner {
  dtCrowd* crowd;
  int idx;
};
// Keyed by the address of the corridor inside its agent, because movePosition() is called on the
// corridor alone and has to find the crowd and index from it. Entries must go before the agents
// do.
std::unordered_map<const dtPathCorridor*, CorridorOwner>& corridorOwners() {
  static std::unordered_map<const dtPathCorridor*, CorridorOwner> map;
  return map;
}

// Overwrites the mirror of one agent with the library's state, including velocities the module may
// have written, so callers push first or save those fields. The agent's params are not part of the
// copy; the crowd methods keep them in step themselves.
void pull(CrowdMirror& m, int crowd, int idx) {
  int ints[snap::IntCount] = {};
  float floats[snap::FloatCount] = {};
  // One buffer serves every call, so its content lasts only until the next pull(). setCorridor()
  // below copies the path out of it in time.
  static dtPolyRef path[kCorridorPolys];
  sl_nav_agent_read(crowd, idx, ints, floats, path, kCorridorPolys);
  dtCrowdAgent& a = m.agents[static_cast<std::size_t>(idx)];
  a.active = ints[snap::Active] != 0;
  a.state = static_cast<unsigned char>(ints[snap::State]);
  a.partial = ints[snap::Partial] != 0;
  a.ncorners = ints[snap::Corners];
  a.targetState = static_cast<unsigned char>(ints[snap::TargetState]);
  // The polygon reference travels in a signed int; the cast back to unsigned restores its bits,
  // even where the int was negative.
  a.targetRef = static_cast<dtPolyRef>(ints[snap::TargetRef]);
  for (int i = 0; i < DT_CROWDAGENT_MAX_CORNERS; ++i)
    a.cornerFlags[i] = static_cast<unsigned char>(ints[snap::CornerFlags + i]);
  dtVcopy(a.npos, &floats[snap::Npos]);
  dtVcopy(a.vel, &floats[snap::Vel]);
  dtVcopy(a.dvel, &floats[snap::Dvel]);
  dtVcopy(a.nvel, &floats[snap::Nvel]);
  a.desiredSpeed = floats[snap::DesiredSpeed];
  dtVcopy(a.targetPos, &floats[snap::TargetPos]);
  std::memcpy(a.cornerVerts, &floats[snap::CornerVerts], sizeof a.cornerVerts);
  // reset() is used here to set the corridor's position, since setCorridor() does not touch it.
  // The order matters, because reset() also overwrites the target and shortens the path to one
  // polygon. With a path count of 0 it stores reference 0 and a count of 1, and setCorridor() then
  // brings the count to 0.
  a.corridor.reset(ints[snap::PathCount] > 0 ? path[0] : 0, &floats[snap::CorridorPos]);
  a.corridor.setCorridor(&floats[snap::CorridorTarget], path, ints[snap::PathCount]);
}

// The module's changes to agents (velocities, a position it moved) go to the library. An agent
// handed out for editing stays marked until the crowd's next step has copied it back: its holder
// may write to it after any call in between (as the final approach does after moving the
// corridor).
void push(CrowdMirror& m, int crowd) {
  for (int i = 0; i < m.maxAgents; ++i) {
    if (!m.edited[static_cast<std::size_t>(i)]) continue;
    const dtCrowdAgent& a = m.agents[static_cast<std::size_t>(i)];
    // A slot can still be marked after its agent was removed; without this check the old values
    // would be written to an index the library has given up.
    if (!a.active) continue;
    // Only the first 12 floats, the position and three velocities, carry data. The rest stay zero,
    // so the receiving side must not take the target or the corners from this array.
    float floats[snap::FloatCount] = {};
    dtVcopy(&floats[snap::Npos], a.npos);
    dtVcopy(&floats[snap::Vel], a.vel);
    dtVcopy(&floats[snap::Dvel], a.dvel);
    dtVcopy(&floats[snap::Nvel], a.nvel);
    sl_nav_agent_write(crowd, i, floats);
  }
}
}  // namespace

// Works only for a corridor inside a crowd's agent and returns false for any other. The query
// argument is not used: the crowd's own recorded query does the move. The push comes first so that
// the library moves the corridor from the agent state the module last wrote.
bool dtPathCorridor::movePosition(const float* npos, dtNavMeshQuery* /*navquery*/,
                                  const dtQueryFilter* /*filter*/) {
  auto it = corridorOwners().find(this);
  if (it == corridorOwners().end()) return false;
  auto& m = crowds()[it->second.crowd];
  const int crowd = handleOf(it->second.crowd);
  push(m, crowd);
  const bool moved = sl_nav_agent_move_position(crowd, m.query, it->second.idx, npos) != 0;
  // The mirror takes the corridor as the library left it; the module copies the position itself.
  dtCrowdAgent& a = m.agents[static_cast<std::size_t>(it->second.idx)];
  // pull() replaces these four vectors along with the corridor, so they are set aside and put
  // back. With the agent at x = 1 and its corridor moved to 1.2, the corridor reads 1.2 afterwards
  // while npos stays 1 until the caller copies it. Without this, velocities the caller holds would
  // change under it.
  float npos0[3];
  dtVcopy(npos0, a.npos);
  float vel[3], dvel[3], nvel[3];
  dtVcopy(vel, a.vel);
  dtVcopy(dvel, a.dvel);
  dtVcopy(nvel, a.nvel);
  pull(m, crowd, it->second.idx);
  dtVcopy(a.npos, npos0);
  dtVcopy(a.vel, vel);
  dtVcopy(a.dvel, dvel);
  dtVcopy(a.nvel, nvel);
  return moved;
}

dtLocalBoundary::dtLocalBoundary() = default;
dtLocalBoundary::~dtLocalBoundary() = default;

// --- memory -----------------------------------------------------------------------------------

void* dtAlloc(size_t size, dtAllocHint /*hint*/) {
  return std::malloc(size);
}
void dtFree(void* ptr) {
  std::free(ptr);
}

// --- Recast: the mesh build -------------------------------------------------------------------

void rcCalcBounds(const float* verts, const int nv, float* bmin, float* bmax) {
  sl_nav_calc_bounds(verts, nv, bmin, bmax);
}
void rcCalcGridSize(const float* bmin, const float* bmax, const float cs, int* w, int* h) {
  sl_nav_calc_grid_size(bmin, bmax, cs, w, h);
}
void rcMarkWalkableTriangles(rcContext* /*ctx*/, const float walkableSlopeAngle, const float* verts,
                             const int nv, const int* tris, const int nt, unsigned char* areas) {
  sl_nav_mark_walkable(walkableSlopeAngle, verts, nv, tris, nt, areas);
}

// The fields of the returned struct stay zero even after a successful build, since the voxels are
// kept in the library. Code that reads spans or sizes from it would see an empty field.
rcHeightfield* rcAllocHeightfield() {
  return allocMirror<rcHeightfield>(kHeightfield);
}
void rcFreeHeightField(rcHeightfield* hf) {
  freeMirror(hf);
}
rcCompactHeightfield* rcAllocCompactHeightfield() {
  return allocMirror<rcCompactHeightfield>(kCompact);
}
void rcFreeCompactHeightfield(rcCompactHeightfield* chf) {
  freeMirror(chf);
}
rcContourSet* rcAllocContourSet() {
  return allocMirror<rcContourSet>(kContours);
}
void rcFreeContourSet(rcContourSet* cset) {
  freeMirror(cset);
}
rcPolyMesh* rcAllocPolyMesh() {
  return allocMirror<rcPolyMesh>(kPolyMesh);
}
// The arrays come from calloc in rcBuildPolyMesh() and belong to the mesh, so they go first, while
// the struct that points to them still exists. After a build that stopped halfway some are null,
// which free() accepts.
void rcFreePolyMesh(rcPolyMesh* pmesh) {
  if (!pmesh) return;
  std::free(pmesh->verts);
  std::free(pmesh->polys);
  std::free(pmesh->regs);
  std::free(pmesh->flags);
  std::free(pmesh->areas);
  freeMirror(pmesh);
}
rcPolyMeshDetail* rcAllocPolyMeshDetail() {
  return allocMirror<rcPolyMeshDetail>(kDetail);
}
// Same ownership as the polygon mesh: the three arrays are freed here, then the library's object
// together with the struct.
void rcFreePolyMeshDetail(rcPolyMeshDetail* dmesh) {
  if (!dmesh) return;
  std::free(dmesh->meshes);
  std::free(dmesh->verts);
  std::free(dmesh->tris);
  freeMirror(dmesh);
}

// The size and bounds go to the library only; hf itself is not filled in. A handle of 0, from a
// struct not made by rcAllocHeightfield(), reaches the library as no object.
bool rcCreateHeightfield(rcContext* /*ctx*/, rcHeightfield& hf, int width, int height, const float* bmin,
                         const float* bmax, float cs, float ch) {
  return sl_nav_create_heightfield(handleOf(&hf), width, height, bmin, bmax, cs, ch) != 0;
}
bool rcRasterizeTriangles(rcContext* /*ctx*/, const float* verts, const int nv, const int* tris,
                          const unsigned char* areas, const int nt, rcHeightfield& solid,
                          const int flagMergeThr) {
  return sl_nav_rasterize(verts, nv, tris, areas, nt, handleOf(&solid), flagMergeThr) != 0;
}
// The filters change the heightfield held by the library, so they have to run after rasterizing
// and before the compact field is built from it.
void rcFilterLowHangingWalkableObstacles(rcContext* /*ctx*/, const int walkableClimb, rcHeightfield& solid) {
  sl_nav_filter(0, handleOf(&solid), 0, walkableClimb);
}
void rcFilterLedgeSpans(rcContext* /*ctx*/, const int walkableHeight, const int walkableClimb,
                        rcHeightfield& solid) {
  sl_nav_filter(1, handleOf(&solid), walkableHeight, walkableClimb);
}
void rcFilterWalkableLowHeightSpans(rcContext* /*ctx*/, int walkableHeight, rcHeightfield& solid) {
  sl_nav_filter(2, handleOf(&solid), walkableHeight, 0);
}
// Reads one library object and fills another: both structs must already be allocated, because only
// their handles are passed.
bool rcBuildCompactHeightfield(rcContext* /*ctx*/, const int walkableHeight, const int walkableClimb,
                               rcHeightfield& hf, rcCompactHeightfield& chf) {
  return sl_nav_build_compact(walkableHeight, walkableClimb, handleOf(&hf), handleOf(&chf)) != 0;
}
bool rcErodeWalkableArea(rcContext* /*ctx*/, int radius, rcCompactHeightfield& chf) {
  return sl_nav_erode(radius, handleOf(&chf)) != 0;
}
bool rcBuildDistanceField(rcContext* /*ctx*/, rcCompactHeightfield& chf) {
  return sl_nav_distance_field(handleOf(&chf)) != 0;
}
bool rcBuildRegions(rcContext* /*ctx*/, rcCompactHeightfield& chf, const int borderSize,
                    const int minRegionArea, const int mergeRegionArea) {
  return sl_nav_regions(handleOf(&chf), borderSize, minRegionArea, mergeRegionArea) != 0;
}
bool rcBuildContours(rcContext* /*ctx*/, rcCompactHeightfield& chf, const float maxError,
                     const int maxEdgeLen, rcContourSet& cset, const int buildFlags) {
  return sl_nav_contours(handleOf(&chf), maxError, maxEdgeLen, handleOf(&cset), buildFlags) != 0;
}

// Works in two steps: the library builds the polygons and reports their sizes, then fills arrays
// allocated here to those sizes. The module can then read and change flags and areas directly,
// which does not alter the library's copy.
bool rcBuildPolyMesh(rcContext* /*ctx*/, rcContourSet& cset, const int nvp, rcPolyMesh& mesh) {
  int ints[5] = {};
  float floats[9] = {};
  const int h = handleOf(&mesh);
  if (!sl_nav_poly_mesh(handleOf(&cset), nvp, h, ints, floats)) return false;
  mesh.nverts = ints[0];
  mesh.npolys = ints[1];
  mesh.maxpolys = ints[2];
  mesh.nvp = ints[3];
  mesh.borderSize = ints[4];
  dtVcopy(mesh.bmin, &floats[0]);
  dtVcopy(mesh.bmax, &floats[3]);
  mesh.cs = floats[6];
  mesh.ch = floats[7];
  mesh.maxEdgeError = floats[8];
  // The per-polygon arrays are sized by maxpolys and not by npolys, so the copy has to fit the
  // capacity and not just the polygons in use.
  const auto polys = static_cast<std::size_t>(mesh.maxpolys);
  // The extra element keeps a request for 0 elements from returning null, which the check below
  // would take for lack of memory.
  auto ushorts = [](std::size_t n) {
    return static_cast<unsigned short*>(std::calloc(n + 1, sizeof(unsigned short)));
  };
  mesh.verts = ushorts(static_cast<std::size_t>(mesh.nverts) * 3);
  // Each polygon takes nvp vertex indices followed by nvp neighbour entries: with nvp 6 and 100
  // polygons that is 6 * 2 * 100 = 1200 values, plus the spare one.
  mesh.polys = ushorts(polys * static_cast<std::size_t>(mesh.nvp) * 2);
  mesh.regs = ushorts(polys);
  mesh.flags = ushorts(polys);
  mesh.areas = static_cast<unsigned char*>(std::calloc(polys + 1, 1));
  // Arrays that were allocated stay attached to the mesh, and rcFreePolyMesh() releases them;
  // freeing them here as well would require nulling the pointers.
  if (!mesh.verts || !mesh.polys || !mesh.regs || !mesh.flags || !mesh.areas) return false;
  sl_nav_poly_mesh_copy(h, mesh.verts, mesh.polys, mesh.regs, mesh.flags, mesh.areas);
  return true;
}

// The same two steps for the detail mesh, sizes first and then the copy. mesh and chf are used
// only through their handles, so changes to the mirrored polygon arrays do not affect the detail.
bool rcBuildPolyMeshDetail(rcContext* /*ctx*/, const rcPolyMesh& mesh, const rcCompactHeightfield& chf,
                           const float sampleDist, const float sampleMaxError, rcPolyMeshDetail& dmesh) {
  int ints[3] = {};
  const int h = handleOf(&dmesh);
  if (!sl_nav_detail_mesh(handleOf(&mesh), handleOf(&chf), sampleDist, sampleMaxError, h, ints)) return false;
  dmesh.nmeshes = ints[0];
  dmesh.nverts = ints[1];
  dmesh.ntris = ints[2];
  // Four numbers per sub-mesh, three floats per vertex and four bytes per triangle, each with a
  // spare element so that an empty result is not mistaken for a failed allocation. Ten sub-meshes
  // give 41 entries.
  dmesh.meshes = static_cast<unsigned int*>(
      std::calloc(static_cast<std::size_t>(dmesh.nmeshes) * 4 + 1, sizeof(unsigned int)));
  dmesh.verts =
      static_cast<float*>(std::calloc(static_cast<std::size_t>(dmesh.nverts) * 3 + 1, sizeof(float)));
  dmesh.tris = static_cast<unsigned char*>(std::calloc(static_cast<std::size_t>(dmesh.ntris) * 4 + 1, 1));
  if (!dmesh.meshes || !dmesh.verts || !dmesh.tris) return false;
  sl_nav_detail_mesh_copy(h, dmesh.meshes, dmesh.verts, dmesh.tris);
  return true;
}

// The tile from the polygons the build made: the library packs its own copy of them, with the
// flags, areas and agent sizes the module set.
bool dtCreateNavMeshData(dtNavMeshCreateParams* params, unsigned char** outData, int* outDataSize) {
  int mesh = 0, detail = 0;
  for (const auto& [p, h] : handles()) {
    const auto* pm = static_cast<const rcPolyMesh*>(p);
    if (!mesh && h && pm->verts == params->verts && params->verts) mesh = h;
    const auto* dm = static_cast<const rcPolyMeshDetail*>(p);
    if (!detail && h && dm->meshes == params->detailMeshes && params->detailMeshes) detail = h;
  }
  if (!mesh || !detail) return false;
  // Read by position on the other side: agent height, radius and climb at 0 to 2, cell size and
  // height at 3 and 4, then the lower bounds at 5 to 7 and the upper at 8 to 10.
  const float scalars[] = {
      params->walkableHeight, params->walkableRadius, params->walkableClimb, params->cs,      params->ch,
      params->bmin[0],        params->bmin[1],        params->bmin[2],       params->bmax[0], params->bmax[1],
      params->bmax[2]};
  const int size = sl_nav_create_tile(mesh, detail, params->polyFlags, params->polyAreas, scalars,
                                      params->buildBvTree ? 1 : 0);
  if (size <= 0) return false;
  // The size is known only after packing, so the buffer is made now and filled by the second call.
  // It comes from dtAlloc() because its later owner releases it with dtFree(), as
  // dtNavMesh::init() does when told to.
  auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<std::size_t>(size), DT_ALLOC_PERM));
  if (!data) return false;
  sl_nav_tile_take(data);
  *outData = data;
  *outDataSize = size;
  return true;
}

// --- Detour: mesh and queries -----------------------------------------------------------------

dtNavMesh* dtAllocNavMesh() {
  return allocMirror<dtNavMesh>(kNavMesh);
}
void dtFreeNavMesh(dtNavMesh* navmesh) {
  freeMirror(navmesh);
}
// When this fails the data has not been freed, whatever the flags say, so it remains the caller's
// to release. After success with DT_TILE_FREE_DATA the caller must not touch it again.
dtStatus dtNavMesh::init(unsigned char* data, const int dataSize, const int flags) {
  if (!sl_nav_mesh_init(handleOf(this), data, dataSize)) return DT_FAILURE;
  // The library keeps its own copy: the data given is done with.
  if (flags & DT_TILE_FREE_DATA) dtFree(data);
  return DT_SUCCESS;
}

// Accepts every polygon flag and gives all areas the same cost. The filter stays on this side: the
// calls below do not pass it over the bridge, so their answers do not depend on it.
dtQueryFilter::dtQueryFilter() : m_includeFlags(0xffff), m_excludeFlags(0) {
  for (float& c : m_areaCost) c = 1.0f;
}

dtNavMeshQuery* dtAllocNavMeshQuery() {
  return allocMirror<dtNavMeshQuery>(kQuery);
}
void dtFreeNavMeshQuery(dtNavMeshQuery* query) {
  freeMirror(query);
}
// Makes this query the one that moves corridors on its mesh, replacing an earlier one. Crowds that
// already exist on the mesh are updated here, and a crowd created later looks the query up in
// dtCrowd::init(), so the two may be initialised in either order.
dtStatus dtNavMeshQuery::init(const dtNavMesh* nav, const int maxNodes) {
  const int mesh = handleOf(nav);
  if (!sl_nav_query_init(handleOf(this), mesh, maxNodes)) return DT_FAILURE;
  meshQueries()[mesh] = handleOf(this);
  for (auto& [crowd, m] : crowds())
    if (crowdMeshes()[handleOf(crowd)] == mesh) m.query = handleOf(this);
  return DT_SUCCESS;
}
// The status is success even when nothing lies within the extents, so callers have to test the
// reference, where 0 means no polygon in Detour.
dtStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* halfExtents,
                                         const dtQueryFilter* /*filter*/, dtPolyRef* nearestRef,
                                         float* nearestPt) const {
  *nearestRef = sl_nav_nearest_poly(handleOf(this), center, halfExtents, nearestPt);
  return DT_SUCCESS;
}
// The library's status word is returned unchanged, so Detour's own status tests work on it. This
// holds for the path calls below too.
dtStatus dtNavMeshQuery::raycast(dtPolyRef startRef, const float* startPos, const float* endPos,
                                 const dtQueryFilter* /*filter*/, float* t, float* hitNormal, dtPolyRef* path,
                                 int* pathCount, const int maxPath) const {
  return sl_nav_raycast(handleOf(this), startRef, startPos, endPos, t, hitNormal, path, pathCount, maxPath);
}
dtStatus dtNavMeshQuery::findPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                  const float* endPos, const dtQueryFilter* /*filter*/, dtPolyRef* path,
                                  int* pathCount, const int maxPath) const {
  return sl_nav_find_path(handleOf(this), startRef, endRef, startPos, endPos, path, pathCount, maxPath);
}
// Only the closest point is asked of the library. posOverPoly may be null and otherwise receives
// false for every position, so it says nothing about where pos lies.
dtStatus dtNavMeshQuery::closestPointOnPoly(dtPolyRef ref, const float* pos, float* closest,
                                            bool* posOverPoly) const {
  if (posOverPoly) *posOverPoly = false;
  return sl_nav_closest_point(handleOf(this), ref, pos, closest);
}
// The limit counts points, not floats: straightPath needs three floats for each of maxStraightPath
// points, while the flags and references take one entry each.
dtStatus dtNavMeshQuery::findStraightPath(const float* startPos, const float* endPos, const dtPolyRef* path,
                                          const int pathSize, float* straightPath,
                                          unsigned char* straightPathFlags, dtPolyRef* straightPathRefs,
                                          int* straightPathCount, const int maxStraightPath,
                                          const int options) const {
  return sl_nav_straight_path(handleOf(this), startPos, endPos, path, pathSize, straightPath,
                              straightPathFlags, straightPathRefs, straightPathCount, maxStraightPath,
                              options);
}

// --- Detour: the crowd ------------------------------------------------------------------------

dtCrowd* dtAllocCrowd() {
  return allocMirror<dtCrowd>(kCrowd);
}
// The order matters. The corridor entries are keyed by addresses inside the agent array, so they
// go while it still exists; erasing the crowd's entry then destroys the agents and their paths.
// crowdMeshes() needs the handle, which freeMirror() forgets, so that entry goes before the last
// call.
void dtFreeCrowd(dtCrowd* crowd) {
  if (!crowd) return;
  auto it = crowds().find(crowd);
  if (it != crowds().end()) {
    for (int i = 0; i < it->second.maxAgents; ++i)
      corridorOwners().erase(&it->second.agents[static_cast<std::size_t>(i)].corridor);
    crowds().erase(it);
  }
  crowdMeshes().erase(handleOf(crowd));
  freeMirror(crowd);
}
// Sets up the library's crowd first and then a mirror with as many slots, which is stored only
// once every corridor has its path. The mesh must be initialised by then, as its handle is
// recorded for matching queries to the crowd.
bool dtCrowd::init(const int maxAgents, const float maxAgentRadius, dtNavMesh* nav) {
  const int h = handleOf(this);
  const int mesh = handleOf(nav);
  if (maxAgents <= 0 || !sl_nav_crowd_init(h, maxAgents, maxAgentRadius, mesh)) return false;
  CrowdMirror m;
  m.maxAgents = maxAgents;
  // The nothrow form turns lack of memory into a null pointer for the check below. The trailing
  // parentheses on the bool array start every slot as not edited.
  m.agents.reset(new (std::nothrow) dtCrowdAgent[static_cast<std::size_t>(maxAgents)]);
  m.edited.reset(new (std::nothrow) bool[static_cast<std::size_t>(maxAgents)]());
  if (!m.agents || !m.edited) return false;
  for (int i = 0; i < maxAgents; ++i) {
    dtCrowdAgent& a = m.agents[static_cast<std::size_t>(i)];
    // A new agent's plain fields are not initialised, and push() and update() use active to decide
    // which slots to exchange.
    a.active = false;
    if (!a.corridor.init(kCorridorPolys)) return false;
    // The address stays valid when m is moved into the map below, because the move hands over the
    // pointer to the array and leaves the agents where they are.
    corridorOwners()[&a.corridor] = CorridorOwner{this, i};
  }
  crowdMeshes()[h] = mesh;
  auto q = meshQueries().find(mesh);
  // With no query on this mesh yet the crowd starts with 0, and dtNavMeshQuery::init() fills it in
  // later.
  m.query = q == meshQueries().end() ? 0 : q->second;
  crowds()[this] = std::move(m);
  return true;
}
// Points into the mirror, so later crowd calls change what the caller sees, and freeing the crowd
// ends its life. An index out of range gives null, while an unused slot gives an agent whose
// active is false.
const dtCrowdAgent* dtCrowd::getAgent(const int idx) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return nullptr;
  return &m.agents[static_cast<std::size_t>(idx)];
}
// Marks the agent before anything is written, so the changes reach the library with the next call
// that pushes. Writing through a pointer kept from before the last update() is not noticed; ask
// again in each step.
dtCrowdAgent* dtCrowd::getEditableAgent(const int idx) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return nullptr;
  m.edited[static_cast<std::size_t>(idx)] = true;
  return &m.agents[static_cast<std::size_t>(idx)];
}
// Returns the library's index, or -1 when it has no room. The pull sets active, which is what
// brings the slot into later updates, and fetches the position the library gave the agent, which
// may differ from pos.
int dtCrowd::addAgent(const float* pos, const dtCrowdAgentParams* params) {
  auto& m = crowds()[this];
  const int h = handleOf(this);
  push(m, h);
  float p[10];
  paramsToFloats(*params, p);
  const int idx = sl_nav_crowd_add(h, pos, p);
  if (idx < 0 || idx >= m.maxAgents) return -1;
  m.agents[static_cast<std::size_t>(idx)].params = *params;
  pull(m, h, idx);
  return idx;
}
// Keeps the mirrored params equal to those sent, because pull() does not bring them back. Nothing
// else is refreshed here.
void dtCrowd::updateAgentParameters(const int idx, const dtCrowdAgentParams* params) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return;
  const int h = handleOf(this);
  push(m, h);
  float p[10];
  paramsToFloats(*params, p);
  sl_nav_crowd_params(h, idx, p);
  m.agents[static_cast<std::size_t>(idx)].params = *params;
}
// Clearing active is enough to retire the slot: push() and update() pass over it from then on, and
// addAgent() refills it if the library gives out the index again.
void dtCrowd::removeAgent(const int idx) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return;
  const int h = handleOf(this);
  push(m, h);
  sl_nav_crowd_remove(h, idx);
  m.agents[static_cast<std::size_t>(idx)].active = false;
}
// The pull makes the new target state and reference readable at once, without waiting for the next
// update(). It runs after a refusal too, so the mirror shows whatever the library was left with.
bool dtCrowd::requestMoveTarget(const int idx, dtPolyRef ref, const float* pos) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return false;
  const int h = handleOf(this);
  push(m, h);
  const bool ok = sl_nav_crowd_request(h, idx, ref, pos) != 0;
  pull(m, h, idx);
  return ok;
}
// Also pulls at once, so the caller sees the cleared target state in the same frame.
bool dtCrowd::resetMoveTarget(const int idx) {
  auto& m = crowds()[this];
  if (idx < 0 || idx >= m.maxAgents) return false;
  const int h = handleOf(this);
  push(m, h);
  const bool ok = sl_nav_crowd_reset(h, idx) != 0;
  pull(m, h, idx);
  return ok;
}
// Edits go over before the step so that it uses them, and results come back after it. Every mark
// is then dropped, since the mirror and the library agree again; a pull before the push would lose
// the module's edits.
void dtCrowd::update(const float dt, dtCrowdAgentDebugInfo* /*debug*/) {
  auto& m = crowds()[this];
  const int h = handleOf(this);
  push(m, h);
  sl_nav_crowd_update(h, dt);
  for (int i = 0; i < m.maxAgents; ++i) {
    m.edited[static_cast<std::size_t>(i)] = false;
    // Skips free slots, which saves a bridge call for each. Slots become active only through
    // addAgent(), so none that is in use is missed.
    if (m.agents[static_cast<std::size_t>(i)].active) pull(m, h, i);
  }
}

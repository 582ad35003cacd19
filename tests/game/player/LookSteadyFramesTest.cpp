// A dressed character walking and a cone outline following a cone rebuilt every frame must not
// touch the heap frame after frame. Counts every allocation this test program makes while set.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/render/Figure.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/store/MemoryStore.h"
#include "game/enemy/ConeOutline.h"
#include "game/player/CharacterLook.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};

// Out of line, so the compiler never pairs a new-expression with the free() below.
[[gnu::noinline]] void* allocate(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void release(void* p) noexcept {
  std::free(p);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer hands out some blocks with its own operator new before ours can take over; they
// come back here and reach free(). That pairing is deliberate in this program.
extern "C" const char* __asan_default_options() {
  return "alloc_dealloc_mismatch=0";
}
#endif

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  release(p);
}
void operator delete[](void* p) noexcept {
  release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  release(p);
}

namespace game {
namespace {

TEST(LookSteadyFrames, AWalkingHatAndARebuiltConeOutlineAllocateNothing) {
  engine::Engine e;
  e.log().setConsole(false);
  engine::registerPrimitiveMeshes(e.assets());
  e.addService<engine::ProgressStore>(std::make_unique<engine::MemoryStore>());

  engine::SceneObject& walker = e.createObject("Walker");
  walker.setActive(false);
  walker.addComponent<engine::Figure>().pose = engine::FigurePose::Walk;
  walker.addComponent<CharacterLook>().character = 1;  // cap: two pieces
  walker.setActive(true);

  engine::SceneObject& cone = e.createObject("Cone");
  auto& fill = cone.addComponent<engine::MeshRenderer>();
  auto fan = std::make_shared<engine::Mesh>("View Mesh");
  fill.mesh = fan;
  engine::SceneObject& band = e.createObject("Band");
  band.setActive(false);
  band.addComponent<engine::MeshRenderer>();
  band.addComponent<ConeOutline>().source = &fill;
  band.setActive(true);

  std::vector<engine::Vec3> points(31);
  std::vector<int> triangles;
  for (int i = 0; i + 2 < 31; ++i) triangles.insert(triangles.end(), {0, i + 1, i + 2});
  int frame = 0;
  auto step = [&] {
    // The cone sweeps as a patrolling guard's does: the same count of points, new places.
    const float yaw = 0.05f * static_cast<float>(frame++);
    points[0] = engine::Vec3(0.0f);
    for (int i = 1; i < 31; ++i) {
      const float a = yaw - 0.8f + 1.6f * static_cast<float>(i - 1) / 29.0f;
      points[static_cast<std::size_t>(i)] = engine::Vec3(4.0f * std::sin(a), 0.0f, 4.0f * std::cos(a));
    }
    fan->setVertices(points);
    fan->setTriangles(std::span<const int>(triangles));
    e.step(1.0 / 60.0);
  };
  for (int i = 0; i < 10; ++i) step();
  ASSERT_NE(walker.getComponent<CharacterLook>()->hat(), nullptr);
  ASSERT_GT(band.getComponent<ConeOutline>()->mesh()->vertexCount(), 0u);

  allocations = 0;
  counting = true;
  { std::vector<int> probe(4); }  // the counter does count
  ASSERT_EQ(allocations.exchange(0), 1);
  for (int i = 0; i < 120; ++i) step();
  counting = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(band.getComponent<ConeOutline>()->mesh()->vertexCount(), 62u);
}

}  // namespace
}  // namespace game

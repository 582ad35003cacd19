// Queries and physics steps in steady state must not touch the heap. Counts every allocation of
// this test program (ours through operator new, Bullet's through its allocator hook).
#include <atomic>
#include <cstdlib>
#include <new>

#include <LinearMath/btAlignedAllocator.h>
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "tests/support/CountingAllocator.h"

namespace {
// Bullet's allocations, counted apart as well, to show that its hook is seen.
std::atomic<long> bulletAllocations{0};
bool countingBullet = false;
void* bulletAllocate(std::size_t size) {
  if (countingBullet) bulletAllocations.fetch_add(1, std::memory_order_relaxed);
  return sightline::support::countedMalloc(size);
}
void bulletRelease(void* p) {
  sightline::support::countedFree(p);
}
}  // namespace

namespace engine::test {
namespace {

// Counts contacts without keeping a journal (a journal would allocate).
class ContactCounter : public Component {
 public:
  static constexpr const char* kTypeName = "ContactCounter";
  static void describe(TypeBuilder<ContactCounter>& /*t*/) {}
  int enters = 0, stays = 0, exits = 0;
  void onTriggerEnter(SceneObject& /*other*/) override { ++enters; }
  void onTriggerStay(SceneObject& /*other*/) override { ++stays; }
  void onTriggerExit(SceneObject& /*other*/) override { ++exits; }
};

// Walks back and forth along X, across the zone, 40 steps each way.
class Pacer : public Component {
 public:
  static constexpr const char* kTypeName = "Pacer";
  static void describe(TypeBuilder<Pacer>& /*t*/) {}
  int step = 0;
  void physicsUpdate() override {
    const float dir = (step++ / 40) % 2 == 0 ? 1.0f : -1.0f;
    object().transform().translate({dir * 0.1f, 0, 0});
  }
};

TEST(SteadyAllocation, QueriesAndStepsWithContactsAllocateNothing) {
  btAlignedAllocSetCustom(bulletAllocate, bulletRelease);
  Engine e;
  e.log().setConsole(false);
  PhysicsWorld& world = e.emplaceService<PhysicsWorld>(e);
  auto place = [&](const char* name, const Vec3& at) -> SceneObject& {
    SceneObject& o = e.createObject(name);
    o.transform().setPosition(at);
    return o;
  };
  place("Floor", {0, -0.5f, 0}).addComponent<BoxCollider>().setSize({60, 1, 60});
  for (int i = 0; i < 30; ++i) {
    SceneObject& w = place("Wall", {-18.0f + (i % 6) * 7.0f, 1, -18.0f + (i / 6) * 7.5f + 30.0f});
    w.transform().setEulerAngles({0, static_cast<float>((37 * i) % 180), 0});
    w.addComponent<BoxCollider>().setSize({1, 4, 4});
  }
  SceneObject& zone = place("Zone", {0, 1, 0});
  zone.addComponent<BoxCollider>().setTrigger(true);
  auto& counter = zone.addComponent<ContactCounter>();
  SceneObject& walker = place("Walker", {-2, 1, 0});
  auto& capsule = walker.addComponent<CapsuleCollider>();
  capsule.setRadius(0.4f);
  auto& body = walker.addComponent<Rigidbody>();
  body.setCharacterMotion(true);
  body.setFreezeRotation(true, true, true);
  walker.addComponent<Pacer>();
  place("Crate", {5, 3, 3}).addComponent<SphereCollider>().object().addComponent<Rigidbody>();

  std::array<Collider*, 8> overlaps{};
  std::array<RaycastHit, 8> hits{};
  RaycastHit hit;
  long found = 0;
  auto frame = [&](int f) {
    e.step(Time::kFixedDeltaTime);
    const Vec3 from(-16.0f + (f % 5) * 8.0f, 1, 14);
    found += world.raycast(from, yawDirection(static_cast<float>(f * 7 % 360)), 8.0f, kAllLayers, &hit);
    found += static_cast<long>(world.raycastAllNonAlloc(from, {1, 0, 1}, hits, 30.0f));
    found += static_cast<long>(world.overlapSphereNonAlloc(walker.transform().position(), 3.0f, overlaps));
  };
  for (int f = 0; f < 200; ++f) frame(f);  // two full laps: every buffer has grown to its size
  const int entersBefore = counter.enters;

  std::uint64_t allocations = 0;
  {
    sightline::support::CountedAllocations counted;
    for (int f = 200; f < 400; ++f) frame(f);
    allocations = counted.count();
  }

  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(counter.enters, entersBefore) << "the walker kept crossing the zone while counted";
  EXPECT_GT(found, 0);

  // The count does see both kinds: a new collider allocates records (ours) and shapes (Bullet's).
  {
    sightline::support::CountedAllocations counted;
    countingBullet = true;
    place("Late", {0, 5, 0}).addComponent<BoxCollider>();
    world.raycast({0, 10, 0}, {0, -1, 0});
    countingBullet = false;
    allocations = counted.count();
  }
  EXPECT_GT(allocations, static_cast<std::uint64_t>(bulletAllocations.load()));
  EXPECT_GT(bulletAllocations.load(), 0);
  btAlignedAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace engine::test

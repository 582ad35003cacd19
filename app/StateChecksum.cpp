// A hash of the words that matter, floats by their bits: a diverging replay shows in the first
// checkpoint after the frame where it went astray.
#include "app/StateChecksum.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/scene/SceneDefinition.h"
#include "engine/store/ProgressStore.h"

namespace app {

namespace {
// A word at a time: a checkpoint walks every object, so the hash must be cheap per byte; it only
// has to tell states apart, not resist anyone.
struct Hash {
  std::uint64_t h = 0xcbf29ce484222325ull;
  void word(std::uint64_t v) {
    h = (h ^ v) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  void text(const std::string& s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t v = 0;
      std::memcpy(&v, s.data() + i, 8);
      word(v);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, s.data() + i, s.size() - i);
    word(rest);
    word(s.size());
  }
  // Two floats a word.
  void reals(float a, float b) {
    std::uint32_t x = 0, y = 0;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    word(std::uint64_t{x} << 32 | y);
  }
  void real(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    word(bits);
  }
};

void hashObject(Hash& h, const engine::SceneObject& o) {
  h.text(o.name());
  const engine::Transform& t = o.transform();
  const engine::Vec3& p = t.localPosition();
  const engine::Quat& r = t.localRotation();
  const engine::Vec3& k = t.localScale();
  h.reals(p.x, p.y);
  h.reals(p.z, r.x);
  h.reals(r.y, r.z);
  h.reals(r.w, k.x);
  h.reals(k.y, k.z);
  h.word(o.children().size() << 1 | (o.activeSelf() ? 1 : 0));
  for (const auto& c : o.children()) hashObject(h, *c);
}

void hashScene(Hash& h, const engine::Scene& scene) {
  h.text(scene.name());
  h.word(scene.roots().size());
  for (const auto& r : scene.roots()) hashObject(h, *r);
}
}  // namespace

std::uint64_t stateChecksum(engine::Engine& e) {
  Hash h;
  const engine::Time& time = e.time();
  h.real(time.time());
  h.real(time.unscaledTime());
  h.real(time.realtimeSinceStartup());
  h.word(time.frameCount());
  h.reals(time.timeScale(), 0.0f);
  hashScene(h, e.activeScene());
  if (&e.persistentScene() != &e.activeScene()) hashScene(h, e.persistentScene());
  if (const auto* store = e.findService<engine::ProgressStore>()) {
    for (const auto& [key, value] : store->entries()) {
      h.text(key);
      h.text(value);
    }
  }
  return h.h;
}

std::uint64_t sceneDigest(const engine::SceneDefinition& scene) {
  Hash h;
  for (const auto& doc : scene.documents) h.text(doc.root().dump());
  return h.h;
}

std::string hex16(std::uint64_t value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xf];
  return out;
}

}  // namespace app

// FNV-1a over the bytes that matter, floats by their bits: a diverging replay shows in the first
// checkpoint after the frame where it went astray.
#include "app/StateChecksum.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/scene/SceneDefinition.h"
#include "engine/store/ProgressStore.h"

namespace app {

namespace {
constexpr std::uint64_t kOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kPrime = 0x100000001b3ull;

struct Hash {
  std::uint64_t h = kOffset;
  void bytes(const void* data, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kPrime;
  }
  void text(const std::string& s) {
    bytes(s.data(), s.size());
    word(s.size());
  }
  void word(std::uint64_t v) { bytes(&v, sizeof v); }
  void real(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    word(bits);
  }
  void real(double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    word(bits);
  }
};

void hashObject(Hash& h, const engine::SceneObject& o) {
  h.text(o.name());
  h.word(o.activeSelf() ? 1 : 0);
  const engine::Transform& t = o.transform();
  for (int i = 0; i < 3; ++i) h.real(t.localPosition()[i]);
  for (int i = 0; i < 4; ++i) h.real(t.localRotation()[i]);
  for (int i = 0; i < 3; ++i) h.real(t.localScale()[i]);
  h.word(o.children().size());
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
  h.real(time.timeScale());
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

// Soak input: what a restless player does, drawn from one seeded generator.
#include "app/RandomInput.h"

#include <array>
#include <fstream>

#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/platform/Screen.h"
#include "engine/ui/Button.h"

namespace app {

namespace {
// Escape and P (back and pause) are what breaks menus most, so they come up most.
constexpr std::array kKeys{engine::Key::Escape, engine::Key::P,      engine::Key::Escape, engine::Key::P,
                           engine::Key::Space,  engine::Key::Return, engine::Key::W,      engine::Key::A,
                           engine::Key::S,      engine::Key::D,      engine::Key::Up,     engine::Key::Left};

// The screen the touches land on; a phone's without one.
engine::Vec2 screenSize(engine::Engine& engine) {
  // Looked up at each call, so a change of screen size during the run applies to the next touch
  // that goes down.
  const engine::Screen* screen = engine::Screen::find(engine);
  return screen ? engine::Vec2(static_cast<float>(screen->width()), static_cast<float>(screen->height()))
                : engine::Vec2(1080.0f, 2340.0f);
}
}  // namespace

// Both generators start from the one seed, and the xor gives them different sequences. Changing
// the constant would change the other fingers' input for every seed.
RandomInput::RandomInput(std::uint64_t seed, std::uint64_t frames)
    : rng_(seed), frames_(frames), fingerRng_(seed ^ 0x9e3779b97f4a7c15ull) {}

// The first two fields of statm are total and resident size in pages. With 4096-byte pages, 2560
// resident pages give 10240 kB.
std::uint64_t RandomInput::residentKilobytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  if (!(statm >> size >> resident)) return 0;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) / 1024;
}

// Expects consecutive frame numbers, because releases are matched by equality and a skipped number
// would leave a pointer down. Adding, removing or reordering a draw from rng_ changes everything
// that follows for a given seed.
void RandomInput::feed(std::uint64_t frame, engine::Engine& engine) {
  if (engine.activeScene().name() != scene_) {
    scene_ = engine.activeScene().name();
    ++entered_[scene_];
  }
  auto& input = engine::Input::of(engine);
  // Releasing before the press draw below leaves at most one key down, and the same key can be
  // pressed again in this frame.
  if (heldKey_) {
    input.queueKey(*heldKey_, false);
    heldKey_.reset();
  }
  if (chance(1.0 / 20)) {
    // Often released to rest, otherwise anywhere on the stick.
    const bool rest = chance(0.2);
    input.queueDeviceAxis("Horizontal", rest ? 0.0f : uniform(-1.0f, 1.0f));
    input.queueDeviceAxis("Vertical", rest ? 0.0f : uniform(-1.0f, 1.0f));
  }
  if (chance(1.0 / 90)) {
    // Escape and P fill two of the twelve entries each, so each comes up 2 times in 12 and any
    // other key once.
    heldKey_ = kKeys[std::uniform_int_distribution<std::size_t>(0, kKeys.size() - 1)(rng_)];
    input.queueKey(*heldKey_, true);
    ++keys_;
  }
  // The branches exclude each other: the frame that lifts the pointer neither moves it nor starts
  // another drag.
  if (pointerUpAt_ == frame) {
    input.queueMouseButton(0, false);
    pointerUpAt_ = 0;
  } else if (pointerUpAt_ == 0 && chance(1.0 / 120)) {
    // A drag somewhere on the screen: on a gameplay screen it moves the on-screen joystick.
    const engine::Vec2 size = screenSize(engine);
    // The position goes first so the press lands there. Braces evaluate left to right, which fixes
    // x as the first draw.
    input.queuePointer({uniform(0.0f, size.x), uniform(0.0f, size.y)});
    input.queueMouseButton(0, true);
    pointerUpAt_ = frame + std::uniform_int_distribution<std::uint64_t>(2, 90)(rng_);
  } else if (pointerUpAt_ != 0 && chance(0.2)) {
    const engine::Vec2 at = input.pointerPosition();
    input.queuePointer(at + engine::Vec2{uniform(-40.0f, 40.0f), uniform(-40.0f, 40.0f)});
  }
  moveOtherFingers(frame, engine);
  if (chance(1.0 / 300)) input.queueScroll(uniform(-3.0f, 3.0f));
  if (chance(1.0 / 40)) clickSomething(engine);
  // A run of 600 frames reports at 60 and 600. Below 10 frames the tenth is 0, which no frame
  // matches, so only the last reports.
  if (frame == frames_ / 10 || frame == frames_) report(frame, engine);
}

void RandomInput::moveOtherFingers(std::uint64_t frame, engine::Engine& engine) {
  auto& input = engine::Input::of(engine);
  const auto roll = [&](double p) { return std::bernoulli_distribution(p)(fingerRng_); };
  const auto between = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(fingerRng_);
  };
  for (std::size_t slot = 0; slot < others_.size(); ++slot) {
    Finger& f = others_[slot];
    // A slot freed here stays free until the next frame at least, since the start branch is
    // skipped.
    if (f.id != 0 && f.upAt == frame) {
      // Now and then the system takes a touch away (a call, a gesture) instead of a lift.
      input.queueTouch(f.id, roll(0.1) ? engine::TouchPhase::Cancelled : engine::TouchPhase::Ended, f.at);
      f.id = 0;
    } else if (f.id != 0 && roll(0.2)) {
      f.at += engine::Vec2{between(-40.0f, 40.0f), between(-40.0f, 40.0f)};
      input.queueTouch(f.id, engine::TouchPhase::Moved, f.at);
    } else if (f.id == 0 && roll(1.0 / 150)) {
      const engine::Vec2 size = screenSize(engine);
      // Slots 0 and 1 give ids 1 and 2, so two fingers never share an id and a used slot is never
      // 0.
      f.id = 1 + static_cast<int>(slot);  // past Input::kPrimaryPointer
      f.at = {between(0.0f, size.x), between(0.0f, size.y)};
      f.upAt = frame + std::uniform_int_distribution<std::uint64_t>(1, 90)(fingerRng_);
      input.queueTouch(f.id, engine::TouchPhase::Began, f.at);
      ++fingers_;
    }
  }
}

void RandomInput::clickSomething(engine::Engine& engine) {
  // Rebuilt for each click, so no object pointer from an earlier frame is used.
  live_.clear();
  buttons_.clear();
  for (engine::SceneObject* o : engine.allObjects()) {
    if (!o->activeInHierarchy()) continue;
    live_.push_back(o);
    if (const auto* b = o->getComponent<engine::Button>(); b && b->interactable && b->isActiveAndEnabled())
      buttons_.push_back(o);
  }
  // Mostly buttons, so the run moves on; sometimes anything, as a stray tap would.
  const auto& pool = !buttons_.empty() && chance(0.8) ? buttons_ : live_;
  // With an empty pool, size() - 1 would wrap around to a huge index.
  if (pool.empty()) return;
  engine::Input::of(engine).queueClick(
      pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng_)]->path());
  ++clicks_;
}

void RandomInput::report(std::uint64_t frame, engine::Engine& engine) const {
  engine.log().info("random input: frame " + std::to_string(frame) + ", resident memory " +
                    std::to_string(residentKilobytes()) + " kB");
  if (frame != frames_) return;
  std::string scenes;
  // The map iterates in name order, so the list is sorted by scene, not by time of entry.
  for (const auto& [name, times] : entered_)
    scenes += (scenes.empty() ? "" : ", ") + name + " " + std::to_string(times);
  engine.log().info("random input: " + std::to_string(clicks_) + " clicks, " + std::to_string(keys_) +
                    " key presses, " + std::to_string(fingers_) +
                    " other fingers; scenes entered: " + scenes);
}

}  // namespace app

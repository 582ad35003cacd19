// Shared by the core tests: a component that writes every callback it receives to a journal, and
// a fixture with a quiet engine that steps fixed frames.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"

namespace engine::test {

inline constexpr double kFrame = 1.0 / 60.0;

// What happened, in order, as "Object.callback" lines.
class Journal {
 public:
  // Physics steps fall on some frames and not others; only the tests about them want them.
  bool withPhysicsUpdates = false;

  void add(std::string line) { lines_.push_back(std::move(line)); }
  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  int count(std::string_view line) const {
    return static_cast<int>(std::count(lines_.begin(), lines_.end(), line));
  }
  // Lines that end in `suffix` (".update"), in order; shows who got a callback.
  std::vector<std::string> ending(std::string_view suffix) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.size() >= suffix.size() && l.compare(l.size() - suffix.size(), suffix.size(), suffix) == 0)
        out.push_back(l);
    return out;
  }
  // Lines that start with `prefix` ("A."), in order; shows what one object went through.
  std::vector<std::string> starting(std::string_view prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines_)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

// Journals every lifecycle and frame callback as "<object name>.<callback>". Hooks run after the
// line is written, so a test can make a callback do something (activate, destroy, ...).
class Probe : public Component {
 public:
  static constexpr const char* kTypeName = "Probe";
  static void describe(TypeBuilder<Probe>& /*t*/) {}
  // Set by the fixture; probes outside a fixture write nowhere.
  static inline Journal* journal = nullptr;

  std::function<void()> whenEnable, whenStart, whenPhysicsUpdate, whenUpdate, whenAfterUpdate, whenDisable,
      whenDestroy;

  void awake() override { note("awake"); }
  void onEnable() override { note("onEnable", whenEnable); }
  void start() override { note("start", whenStart); }
  void physicsUpdate() override {
    if (journal && !journal->withPhysicsUpdates) {
      if (whenPhysicsUpdate) whenPhysicsUpdate();
      return;
    }
    note("physicsUpdate", whenPhysicsUpdate);
  }
  void update() override { note("update", whenUpdate); }
  void afterUpdate() override { note("afterUpdate", whenAfterUpdate); }
  void onDisable() override { note("onDisable", whenDisable); }
  void onDestroy() override { note("onDestroy", whenDestroy); }

 protected:
  // The name lines start with; a second probe type on one object tells itself apart here.
  virtual std::string label() const { return object().name(); }

 private:
  void note(const char* what, const std::function<void()>& hook = {}) {
    if (journal) journal->add(label() + "." + what);
    if (hook) hook();
  }
};

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    engine.log().setConsole(false);
    engine.log().startCapture();
    Probe::journal = &journal;
  }
  ~CoreTest() override { Probe::journal = nullptr; }

  void frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) engine.step(dt);
  }
  SceneObject& inactiveObject(std::string name, SceneObject* parent = nullptr) {
    SceneObject& o = engine.createObject(std::move(name), parent);
    o.setActive(false);
    return o;
  }

  // Declared before the engine so it outlives the callbacks of the engine's shutdown.
  Journal journal;
  Engine engine;
};

template <class P>
class CoreTestWithParam : public CoreTest, public ::testing::WithParamInterface<P> {};

using Lines = std::vector<std::string>;

}  // namespace engine::test

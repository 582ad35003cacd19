// The routine scheduler. Entries stay in start order; finished ones are removed after the step,
// so resuming is a linear pass over a dense array.
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

namespace {
// Accumulated frame times carry rounding error; a wait that is over by less than this counts.
constexpr double kTimeSlack = 1e-9;
// The time scale is a float, off by up to 6e-8 of itself (0.01f is 0.0099999998), and a wait of
// scaled time inherits that error: without this share of slack, 2 s at scale 0.01 would end one
// frame after 200 s.
constexpr double kScaleRounding = 1e-7;

double scaledWait(double seconds) {
  return seconds - seconds * kScaleRounding;
}
}  // namespace

Scheduler::Scheduler(const Time& time, Log& log) : time_(time), log_(log) {}

Scheduler::~Scheduler() {
  for (auto& e : entries_)
    if (e.handle) e.handle.destroy();
}

bool Scheduler::resume(Routine::Handle handle, Component& owner, const LifeToken& ownerLife, RoutineId id) {
  running_.push_back({id, &owner});
  handle.promise().waitKind = WaitKind::None;
  handle.resume();
  running_.pop_back();
  const auto asked = std::find(stopRequested_.begin(), stopRequested_.end(), id);
  const bool stopped = asked != stopRequested_.end();
  if (stopped) stopRequested_.erase(asked);
  if (handle.promise().error) {
    try {
      std::rethrow_exception(handle.promise().error);
    } catch (...) {
      failed(owner, ownerLife, "routine");
    }
    return false;
  }
  return !stopped && !handle.done();
}

void Scheduler::arm(Entry& e) {
  const auto& p = e.handle.promise();
  e.kind = p.waitKind;
  e.frame = time_.frameCount();
  switch (p.waitKind) {
    case WaitKind::ScaledSeconds: e.due = time_.time() + scaledWait(p.waitSeconds); break;
    case WaitKind::RealSeconds: e.due = time_.realtimeSinceStartup() + p.waitSeconds; break;
    default: e.due = 0.0; break;
  }
}

RoutineId Scheduler::start(Component& owner, Routine routine) {
  Routine::Handle handle = routine.release();
  if (!handle) return {};
  const RoutineId id{nextId_++};
  // Held across the first step, which may unload the owner's scene.
  std::shared_ptr<const LifeToken> life = owner.lifeToken();
  ++owner.routineCount_;
  if (!resume(handle, owner, *life, id)) {
    handle.destroy();
    if (life->alive) --owner.routineCount_;
    return {};
  }
  Entry e;
  e.handle = handle;
  e.owner = &owner;
  e.ownerLife = std::move(life);
  e.id = id;
  arm(e);
  entries_.push_back(std::move(e));
  return id;
}

void Scheduler::failed(Component& owner, const LifeToken& ownerLife, std::string_view callback) {
  // The step may have unloaded the owner's scene, and the owner with it: then there is nothing
  // left to disable, and no path to name.
  if (ownerLife.alive) {
    callbackFailed(owner, callback);
    return;
  }
  std::string reason = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
  }
  log_.error(std::string(callback) + " of a destroyed component failed: " + reason);
}

RoutineId Scheduler::invokeLater(Component& owner, std::function<void()> fn, double seconds,
                                 std::string_view label) {
  Invoke inv;
  inv.fn = std::move(fn);
  inv.label = label;
  inv.owner = &owner;
  inv.ownerLife = owner.lifeToken();
  inv.due = time_.time() + scaledWait(seconds);
  inv.frame = time_.frameCount();
  inv.id = RoutineId{nextId_++};
  ++owner.routineCount_;
  const RoutineId id = inv.id;
  invokes_.push_back(std::move(inv));
  return id;
}

void Scheduler::finish(Entry& e) {
  if (e.finished) return;
  e.finished = true;
  if (e.ownerLife->alive) --e.owner->routineCount_;
  if (e.handle) {
    e.handle.destroy();
    e.handle = {};
  }
}

void Scheduler::requestStop(RoutineId id) {
  if (std::find(stopRequested_.begin(), stopRequested_.end(), id) == stopRequested_.end())
    stopRequested_.push_back(id);
}

void Scheduler::stop(RoutineId id) {
  if (!id) return;
  if (isOnStack(id)) {
    requestStop(id);
    return;
  }
  for (auto& e : entries_)
    if (e.id == id && !e.finished) {
      finish(e);
      return;
    }
  for (auto& inv : invokes_)
    if (inv.id == id && !inv.finished) {
      inv.finished = true;
      if (inv.ownerLife->alive) --inv.owner->routineCount_;
      return;
    }
}

void Scheduler::stopRoutines(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  // Routines executing now end when they next suspend. A routine in its first step is not in
  // entries_ yet, so the running stack is the only place that knows it.
  for (const Running& r : running_)
    if (r.owner == &owner) requestStop(r.id);
  for (auto& e : entries_)
    if (!e.finished && e.owner == &owner && !isOnStack(e.id)) finish(e);
  if (!stepping_) compact();
}

void Scheduler::stopAll(const Component& owner) {
  if (owner.routineCount_ == 0) return;
  stopRoutines(owner);
  for (auto& inv : invokes_)
    if (!inv.finished && inv.owner == &owner) {
      inv.finished = true;
      --inv.owner->routineCount_;
    }
  if (!stepping_) compact();
}

bool Scheduler::isRunning(RoutineId id) const {
  if (!id) return false;
  if (isOnStack(id)) return true;
  for (const auto& e : entries_)
    if (e.id == id) return !e.finished;
  for (const auto& inv : invokes_)
    if (inv.id == id) return !inv.finished;
  return false;
}

bool Scheduler::isOnStack(RoutineId id) const {
  return std::any_of(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
}

bool Scheduler::due(const Entry& e) const {
  if (e.frame >= time_.frameCount()) return false;  // never in the frame the wait began
  switch (e.kind) {
    case WaitKind::ScaledSeconds: return time_.time() + kTimeSlack >= e.due;
    case WaitKind::RealSeconds: return time_.realtimeSinceStartup() + kTimeSlack >= e.due;
    case WaitKind::Condition: {
      const auto& cond = e.handle.promise().condition;
      return !cond || cond();
    }
    case WaitKind::Frame:
    case WaitKind::None: return true;
  }
  return true;
}

void Scheduler::step() {
  stepping_ = true;
  // Routines started during this step are appended and, being armed in this frame, wait.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].finished) continue;
    if (!entries_[i].ownerLife->alive) {
      finish(entries_[i]);
      continue;
    }
    if (!due(entries_[i])) continue;
    const Routine::Handle handle = entries_[i].handle;
    Component& owner = *entries_[i].owner;
    const bool goesOn = resume(handle, owner, *entries_[i].ownerLife, entries_[i].id);
    Entry& e = entries_[i];  // the vector may have grown during the resume
    if (goesOn && !e.finished) {
      arm(e);
    } else {
      finish(e);
    }
  }
  for (std::size_t i = 0; i < invokes_.size(); ++i) {
    Invoke& inv = invokes_[i];
    if (inv.finished) continue;
    if (!inv.ownerLife->alive) {
      inv.finished = true;
      continue;
    }
    if (inv.frame >= time_.frameCount() || time_.time() + kTimeSlack < inv.due) continue;
    inv.finished = true;
    --inv.owner->routineCount_;
    // The vector may grow while it runs, and the owner may go with a scene it unloads.
    auto fn = std::move(inv.fn);
    const std::shared_ptr<const LifeToken> life = inv.ownerLife;
    Component* owner = inv.owner;
    const std::string_view label = inv.label;
    try {
      fn();
    } catch (...) {
      failed(*owner, *life, label);
    }
  }
  stepping_ = false;
  compact();
}

void Scheduler::compact() {
  std::erase_if(entries_, [](const Entry& e) { return e.finished; });
  std::erase_if(invokes_, [](const Invoke& i) { return i.finished; });
}

std::size_t Scheduler::routineCount() const {
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.finished; }));
}

std::size_t Scheduler::invokeCount() const {
  return static_cast<std::size_t>(
      std::count_if(invokes_.begin(), invokes_.end(), [](const Invoke& i) { return !i.finished; }));
}

}  // namespace engine

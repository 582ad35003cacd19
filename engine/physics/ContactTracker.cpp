// Turning per-step overlaps into contact callbacks, safe against callbacks that deactivate,
// destroy or move the objects involved.
#include "engine/physics/ContactTracker.h"

#include <algorithm>
#include <utility>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine::physics {

void ContactTracker::addOverlap(std::uint64_t idA, SceneObject& a, std::uint64_t idB, SceneObject& b) {
  if (idA > idB) {
    current_.push_back({idB, idA, Ref<SceneObject>(&b), Ref<SceneObject>(&a)});
  } else {
    current_.push_back({idA, idB, Ref<SceneObject>(&a), Ref<SceneObject>(&b)});
  }
}

bool ContactTracker::isOpen(const Contact& c) const {
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), c);
  return it != contacts_.end() && it->sameKey(c);
}

bool ContactTracker::forget(const Contact& c) {
  auto it = std::lower_bound(contacts_.begin(), contacts_.end(), c);
  if (it == contacts_.end() || !it->sameKey(c)) return false;
  contacts_.erase(it);
  return true;
}

void ContactTracker::deliver() {
  std::sort(current_.begin(), current_.end());
  current_.erase(std::unique(current_.begin(), current_.end(),
                             [](const Contact& x, const Contact& y) { return x.sameKey(y); }),
                 current_.end());

  // A delivery already running (a callback stepping physics) leaves the new state to it.
  if (delivering_) return;
  // One merge of the two sorted lists per kind, so that enters, stays and exits come out grouped
  // and each group in pair order (a partition would need a buffer).
  events_.clear();
  for (const Kind kind : {Kind::Enter, Kind::Stay, Kind::Exit}) {
    std::size_t i = 0, j = 0;
    while (i < contacts_.size() || j < current_.size()) {
      if (j == current_.size() || (i < contacts_.size() && contacts_[i] < current_[j])) {
        if (kind == Kind::Exit) events_.push_back({kind, contacts_[i]});
        ++i;
      } else if (i == contacts_.size() || current_[j] < contacts_[i]) {
        if (kind == Kind::Enter) events_.push_back({kind, current_[j]});
        ++j;
      } else {
        if (kind == Kind::Stay) events_.push_back({kind, current_[j]});
        ++i;
        ++j;
      }
    }
  }
  std::swap(contacts_, current_);
  current_.clear();

  delivering_ = true;
  for (const Event& e : events_) {
    SceneObject* a = e.contact.a.get();
    SceneObject* b = e.contact.b.get();
    if (e.kind == Kind::Exit) {
      if (a && b) {
        PhysicsWorld::dispatchTriggerExit(*a, *b);
      }
      continue;
    }
    // A callback earlier in this step may have ended the contact or deactivated a side.
    if (!a || !b || !isOpen(e.contact)) continue;
    if (!a->activeInHierarchy() || !b->activeInHierarchy()) {
      // Never entered, so it must not exit later either.
      if (e.kind == Kind::Enter) forget(e.contact);
      continue;
    }
    if (e.kind == Kind::Enter) {
      PhysicsWorld::dispatchTriggerEnter(*a, *b);
    } else {
      PhysicsWorld::dispatchTriggerStay(*a, *b);
    }
  }
  delivering_ = false;
}

void ContactTracker::objectDestroyed(SceneObject& object) {
  // Rare, and may run while callbacks add contacts: a local list keeps the members untouched.
  std::vector<std::pair<Ref<SceneObject>, Ref<SceneObject>>> ended;
  for (auto it = contacts_.begin(); it != contacts_.end();) {
    if (it->a.get() == &object || it->b.get() == &object) {
      if (it->a.get() == &object) {
        ended.emplace_back(it->b, it->a);
      } else {
        ended.emplace_back(it->a, it->b);
      }
      it = contacts_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& [survivor, gone] : ended) {
    SceneObject* s = survivor.get();
    SceneObject* g = gone.get();
    if (!s || !g) continue;
    // Only the survivor hears of it: the destroyed object's components have had their last call.
    PhysicsWorld::dispatchTriggerExit(*s, *g);
  }
}

void ContactTracker::clear() {
  contacts_.clear();
  current_.clear();
  events_.clear();
}

}  // namespace engine::physics

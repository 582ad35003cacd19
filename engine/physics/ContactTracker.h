// Trigger contacts from one physics step to the next: the overlapping pairs of a step are
// compared with the last step's, and the difference becomes enter, stay and exit callbacks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

class SceneObject;

namespace physics {

class ContactTracker {
 public:
  // Starts collecting the pairs that overlap in this step.
  void beginStep() { current_.clear(); }
  // A pair overlapping in this step. Ids order the pairs; a pair may be added more than once.
  void addOverlap(std::uint64_t idA, SceneObject& a, std::uint64_t idB, SceneObject& b);
  // Delivers, against the last step: every enter, then every stay, then every exit, each in pair
  // order. Enters and stays go only to pairs whose two objects are still active when their turn
  // comes; exits go to whichever side is still active.
  void deliver();
  // Ends the contacts of an object that is about to be destroyed; the other side gets its exit now.
  void objectDestroyed(SceneObject& object);
  // Open contacts.
  std::size_t size() const { return contacts_.size(); }
  void clear();

 private:
  struct Contact {
    std::uint64_t idA = 0, idB = 0;
    Ref<SceneObject> a, b;
    bool operator<(const Contact& o) const { return idA != o.idA ? idA < o.idA : idB < o.idB; }
    bool sameKey(const Contact& o) const { return idA == o.idA && idB == o.idB; }
  };
  enum class Kind : std::uint8_t { Enter, Stay, Exit };
  struct Event {
    Kind kind;
    Contact contact;
  };
  // Removes an open contact; false when it is no longer there.
  bool forget(const Contact& c);
  bool isOpen(const Contact& c) const;

  std::vector<Contact> contacts_;  // open contacts, sorted
  std::vector<Contact> current_;
  std::vector<Event> events_;
  bool delivering_ = false;
};

}  // namespace physics
}  // namespace engine

// Weak references: a handle that reads as absent once its object is destroyed.
// Every scene object, component and asset carries a life token; a Ref holds the token and the
// pointer, so "is it still there" is one load, and a stale pointer is never followed.
#pragma once

#include <cassert>
#include <memory>
#include <type_traits>

namespace engine {

struct LifeToken {
  bool alive = true;
};

class Trackable {
 public:
  Trackable() : life_(std::make_shared<LifeToken>()) {}
  Trackable(const Trackable&) = delete;
  Trackable& operator=(const Trackable&) = delete;
  virtual ~Trackable() { life_->alive = false; }

  bool alive() const { return life_->alive; }
  const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }

 protected:
  // Called when the owner destroys the object, before memory goes away.
  void markDestroyed() { life_->alive = false; }

 private:
  std::shared_ptr<LifeToken> life_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
  Ref(T* object) {        // NOLINT(google-explicit-constructor)
    if (object) {
      ptr_ = object;
      life_ = object->lifeToken();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}  // NOLINT(google-explicit-constructor)

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  // Following an absent reference is a fault of the caller: debug builds stop at it, naming it,
  // rather than at whatever the null pointer reaches later.
  T* operator->() const {
    T* p = get();
    assert(p && "dereferenced an absent Ref (never set, or its object was destroyed)");
    return p;
  }
  T& operator*() const {
    T* p = get();
    assert(p && "dereferenced an absent Ref (never set, or its object was destroyed)");
    return *p;
  }
  explicit operator bool() const { return get() != nullptr; }
  void reset() {
    ptr_ = nullptr;
    life_.reset();
  }
  // True when this once referred to an object that has since been destroyed.
  bool expired() const { return life_ && !life_->alive; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<const LifeToken> life_;
};

}  // namespace engine

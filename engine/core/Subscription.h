// Subscriptions to the engine's event sources (ad callbacks, input listeners, window events, log
// sinks). Subscribing returns a handle; the handler stays subscribed exactly as long as the
// handle lives, so a component that subscribes on enable and keeps the handle as a member can
// never pile up handlers, and either side may be destroyed first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

namespace detail {
// The side of an event source that a handle reaches back to.
class SubscriptionOwner {
 public:
  virtual ~SubscriptionOwner() = default;
  virtual void cancel(std::uint64_t id) = 0;
};
}  // namespace detail

// Move-only. Dropping it (destruction, reset, assignment) removes the handler; a handle whose
// source is already gone does nothing.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::SubscriptionOwner> owner, std::uint64_t id)
      : owner_(std::move(owner)), id_(id) {}
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  Subscription(Subscription&& other) noexcept
      : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      owner_ = std::move(other.owner_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  ~Subscription() { reset(); }

  void reset() {
    if (id_ != 0)
      if (auto owner = owner_.lock()) owner->cancel(id_);
    owner_.reset();
    id_ = 0;
  }
  // True while the handler is subscribed and its source still exists.
  bool active() const { return id_ != 0 && !owner_.expired(); }

 private:
  std::weak_ptr<detail::SubscriptionOwner> owner_;
  std::uint64_t id_ = 0;
};

// Holds several subscriptions that end together (a component's handlers on one source).
class SubscriptionSet {
 public:
  void add(Subscription s) { subs_.push_back(std::move(s)); }
  void clear() { subs_.clear(); }
  std::size_t size() const { return subs_.size(); }

 private:
  std::vector<Subscription> subs_;
};

// A list of handlers for one event, on the main thread. Handlers run in the order they were
// subscribed. A handler may subscribe or unsubscribe (itself included) while the event runs:
// one added then waits for the next event, one removed then is not called again.
template <class... Args>
class EventSource {
 public:
  using Handler = std::function<void(Args...)>;

  EventSource() : state_(std::make_shared<State>()) {}
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;

  Subscription subscribe(Handler handler) {
    State& s = *state_;
    const std::uint64_t id = s.nextId++;
    (s.emitting > 0 ? s.added : s.handlers).push_back({id, std::move(handler)});
    return Subscription(std::weak_ptr<detail::SubscriptionOwner>(state_), id);
  }

  // Handlers subscribed now (removed ones not counted).
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto* list : {&state_->handlers, &state_->added})
      for (const auto& h : *list) n += h.id != 0 ? 1 : 0;
    return n;
  }

  void emit(const Args&... args) const {
    // The state is kept alive for the whole event: a handler may destroy the source's owner.
    const std::shared_ptr<State> keep = state_;
    State& s = *keep;
    ++s.emitting;
    // Indexes, not iterators: nothing is appended to `handlers` while emitting, and removed
    // entries are only marked, so the running function is never destroyed under itself.
    for (std::size_t i = 0; i < s.handlers.size(); ++i)
      if (s.handlers[i].id != 0) s.handlers[i].fn(args...);
    if (--s.emitting == 0) s.settle();
  }

 private:
  struct Entry {
    std::uint64_t id = 0;  // 0: removed, erased when no event runs
    Handler fn;
  };
  struct State final : detail::SubscriptionOwner {
    std::vector<Entry> handlers;
    std::vector<Entry> added;
    std::uint64_t nextId = 1;
    int emitting = 0;

    void cancel(std::uint64_t id) override {
      for (auto* list : {&handlers, &added})
        for (auto& h : *list)
          if (h.id == id) h.id = 0;
      if (emitting == 0) settle();
    }
    void settle() {
      for (auto& h : added) handlers.push_back(std::move(h));
      added.clear();
      std::erase_if(handlers, [](const Entry& h) { return h.id == 0; });
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace engine

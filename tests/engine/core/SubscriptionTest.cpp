// Event sources and their subscription handles: a handler lives exactly as long as its handle,
// whichever side goes first, also when handlers change the list while an event runs.
#include "engine/core/Subscription.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(SubscriptionTest, AHandlerRunsWhileItsHandleLivesAndStopsWhenItIsDropped) {
  EventSource<int> source;
  int sum = 0;
  Subscription a = source.subscribe([&](int v) { sum += v; });
  {
    const Subscription b = source.subscribe([&](int v) { sum += 10 * v; });
    source.emit(1);
    EXPECT_EQ(sum, 11);
  }
  source.emit(1);
  EXPECT_EQ(sum, 12);
  EXPECT_EQ(source.size(), 1u);

  // Moving keeps one subscription; assigning over a handle drops the old one.
  Subscription moved = std::move(a);
  EXPECT_FALSE(a.active());  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
  source.emit(1);
  EXPECT_EQ(sum, 13);
  moved = source.subscribe([&](int v) { sum += 100 * v; });
  source.emit(1);
  EXPECT_EQ(sum, 113);
  EXPECT_EQ(source.size(), 1u);
  moved.reset();
  EXPECT_EQ(source.size(), 0u);
}

TEST(SubscriptionTest, ResubscribingAfterADropNeverPilesUpHandlers) {
  EventSource<> source;
  int calls = 0;
  SubscriptionSet held;
  for (int enable = 0; enable < 3; ++enable) {
    held.clear();
    held.add(source.subscribe([&] { ++calls; }));
  }
  source.emit();
  EXPECT_EQ(calls, 1);
}

TEST(SubscriptionTest, HandlersMayChangeTheListWhileTheEventRuns) {
  EventSource<> source;
  std::string order;
  Subscription self, other, late;
  // Drops its own handle while running: it must finish safely and not run again.
  self = source.subscribe([&] {
    order += 'a';
    self.reset();
    other.reset();
    late = source.subscribe([&] { order += 'c'; });
  });
  other = source.subscribe([&] { order += 'b'; });
  source.emit();
  EXPECT_EQ(order, "a");  // the removed one is skipped, the added one waits for the next event
  source.emit();
  EXPECT_EQ(order, "ac");
  EXPECT_EQ(source.size(), 1u);
}

TEST(SubscriptionTest, AHandleOutlivingItsSourceDoesNothingWhenDropped) {
  Subscription handle;
  {
    auto source = std::make_unique<EventSource<>>();
    handle = source->subscribe([] {});
    EXPECT_TRUE(handle.active());
  }
  EXPECT_FALSE(handle.active());
  handle.reset();  // must not reach the destroyed source
}

TEST(SubscriptionTest, AHandlerMayDestroyTheSourceItIsCalledFrom) {
  auto source = std::make_unique<EventSource<>>();
  int calls = 0;
  const Subscription first = source->subscribe([&] {
    ++calls;
    source.reset();
  });
  const Subscription second = source->subscribe([&] { ++calls; });
  source->emit();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(source, nullptr);
}

}  // namespace
}  // namespace engine

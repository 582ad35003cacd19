// The log: capture for tests, levels, sinks and a file, and writers on several threads.
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

// Writes lines to a Log and checks what reaches its three outlets here: the in-memory capture, the
// subscribed sinks and a file. The fixture gives each test a new Log with the console off and
// capture already running, so a test can log and read back at once. A sink receives lines only
// while the Subscription from addSink lives, so the tests hold it in a local. Two tests write from
// several threads, and both join their writers before judging the result.
class LogTest : public ::testing::Test {
 protected:
  LogTest() {
    log.setConsole(false);
    log.startCapture();
  }
  Log log;
};

TEST_F(LogTest, CaptureKeepsEveryLineWithItsLevelInOrder) {
  log.debug("d");
  log.info("i");
  log.warning("w");
  log.error("e");
  const auto lines = log.captured();
  // ASSERT ends the test here if the size is wrong, so the indexing below cannot run past the end.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].level, LogLevel::Debug);
  EXPECT_EQ(lines[1].level, LogLevel::Info);
  EXPECT_EQ(lines[2].level, LogLevel::Warning);
  EXPECT_EQ(lines[3].level, LogLevel::Error);
  EXPECT_EQ(lines[3].text, "e");
}

TEST_F(LogTest, ContainsFindsAFragmentOfAnyLineAndClearForgetsThem) {
  log.info("no ad to show: fill rate is 0");
  EXPECT_TRUE(log.contains("fill rate"));
  // The search is case-sensitive: the line holds "fill rate", so "Fill rate" is not found.
  EXPECT_FALSE(log.contains("Fill rate"));
  log.clearCapture();
  EXPECT_FALSE(log.contains("fill rate"));
  EXPECT_TRUE(log.captured().empty());
}

TEST_F(LogTest, NothingIsCapturedBeforeCaptureStarts) {
  // The fixture's log is capturing already, so a second one is needed to write before capture
  // starts.
  Log fresh;
  fresh.setConsole(false);
  fresh.info("early");
  fresh.startCapture();
  fresh.info("late");
  ASSERT_EQ(fresh.captured().size(), 1u);
  EXPECT_EQ(fresh.captured()[0].text, "late");
}

TEST_F(LogTest, LinesBelowTheMinimumLevelReachNoSink) {
  std::vector<LogLevel> seen;
  // Declared after `seen`, so the subscription ends before the vector its callback writes to.
  const Subscription sink = log.addSink([&](const LogLine& l) { seen.push_back(l.level); });
  log.setMinLevel(LogLevel::Warning);
  log.debug("d");
  log.info("i");
  log.warning("w");
  log.error("e");
  EXPECT_EQ(seen, (std::vector<LogLevel>{LogLevel::Warning, LogLevel::Error}));
  // The minimum level filters the capture too: four lines are written and two are kept.
  EXPECT_EQ(log.captured().size(), 2u);
}

TEST_F(LogTest, LevelsHaveNames) {
  EXPECT_EQ(toString(LogLevel::Debug), "debug");
  EXPECT_EQ(toString(LogLevel::Info), "info");
  EXPECT_EQ(toString(LogLevel::Warning), "warning");
  EXPECT_EQ(toString(LogLevel::Error), "error");
}

TEST_F(LogTest, AFileReceivesEveryLineWithItsLevel) {
  const auto path = std::filesystem::path(::testing::TempDir()) / "sightline_log_test.txt";
  ASSERT_TRUE(log.openFile(path.string()));
  log.info("first");
  log.error("second");
  // The log still has the file open here, so a line must have reached the file by the time the
  // logging call returns.
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "[info] first\n[error] second\n");
  std::filesystem::remove(path);
}

TEST_F(LogTest, AFileThatCannotBeOpenedIsReported) {
  EXPECT_FALSE(log.openFile(::testing::TempDir() + "no/such/folder/log.txt"));
}

TEST_F(LogTest, LinesFromSeveralThreadsAreAllCapturedWholeAndInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kLines = 500;
  std::vector<std::thread> writers;
  // `t` is copied into each writer because the loop variable changes while the threads run.
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i) log.info("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  for (auto& w : writers) w.join();

  const auto lines = log.captured();
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
  std::map<int, int> next;  // thread -> the line number it must write next
  for (const auto& l : lines) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(l.text.c_str(), "thread %d line %d", &t, &i), 2) << "torn line: " << l.text;
    // The map gives 0 for a thread not seen before, so each thread's numbers must run 0, 1, 2 and
    // so on. Threads may interleave in any way.
    EXPECT_EQ(i, next[t]) << "thread " << t;
    next[t] = i + 1;
  }
  EXPECT_EQ(next.size(), static_cast<std::size_t>(kThreads));
}

TEST_F(LogTest, ASinkThatLogsDoesNotDeadlockAndItsLineIsNotFedBackToIt) {
  std::vector<std::string> seen;
  const Subscription sink = log.addSink([&](const LogLine& l) {
    seen.push_back(l.text);
    log.warning("sink saw: " + l.text);
  });
  // The sink gets "hello" and logs a line of its own from inside the callback. That line is
  // captured, but `seen` stays at one entry.
  log.info("hello");
  EXPECT_EQ(seen, (std::vector<std::string>{"hello"}));
  const auto lines = log.captured();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].text, "sink saw: hello");
}

TEST_F(LogTest, ADroppedSinkReceivesNothingMoreAndOthersKeepTheirLines) {
  int a = 0, b = 0;
  Subscription first = log.addSink([&](const LogLine&) { ++a; });
  const Subscription second = log.addSink([&](const LogLine&) { ++b; });
  log.info("one");
  first.reset();
  log.info("two");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

// The level, the console flag and the sink list change while other threads write (a thread
// sanitizer build reports any of them read unguarded).
TEST_F(LogTest, SettingsAndSinksMayChangeWhileOtherThreadsWrite) {
  std::atomic<int> delivered{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([&] {
      while (!stop) log.info("line");
    });
  for (int i = 0; i < 200; ++i) {
    log.setMinLevel(i % 2 ? LogLevel::Debug : LogLevel::Warning);
    log.setConsole(false);
    // The subscription ends with each pass, so 200 sinks come and go while the writers log.
    const Subscription s = log.addSink([&](const LogLine&) { ++delivered; });
  }
  stop = true;
  for (auto& w : writers) w.join();
  // With Debug admitted, the info line below is not filtered out, so an unchanged count can only
  // mean that no sink is left.
  log.setMinLevel(LogLevel::Debug);
  const int before = delivered;
  log.info("after every sink was dropped");
  EXPECT_EQ(delivered, before);
}

}  // namespace
}  // namespace engine

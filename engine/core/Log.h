// The debug log: lines with a level, delivered to sinks (console, file, test capture).
// Thread-safe: the analytics client may write from its worker thread. Sinks run outside the
// log's lock, so a sink may itself log (its lines reach the console, file and capture).
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Subscription.h"

namespace engine {

enum class LogLevel : std::uint8_t { Debug, Info, Warning, Error };

std::string_view toString(LogLevel level);

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  using Sink = std::function<void(const LogLine&)>;

  Log();

  // Lines below this level are dropped before they reach any sink.
  void setMinLevel(LogLevel level) { minLevel_.store(level, std::memory_order_relaxed); }
  LogLevel minLevel() const { return minLevel_.load(std::memory_order_relaxed); }
  // Whether a line of this level reaches the sinks; test it before building a costly line, so a
  // debug line said every frame costs one load while debug lines are off.
  bool enabled(LogLevel level) const { return level >= minLevel(); }
  bool debugEnabled() const { return enabled(LogLevel::Debug); }

  void write(LogLevel level, std::string_view text);
  void debug(std::string_view text) { write(LogLevel::Debug, text); }
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

  // Console output (stderr) is on by default; headless runs and tests turn it off.
  void setConsole(bool on);
  // Appends every line to a file; returns false when it cannot be opened.
  bool openFile(const std::string& path);
  // A sink receives every line from any thread, for as long as the returned handle is kept.
  // Lines that a sink writes itself are not handed to the sinks again (no loop). Once dropping
  // the handle returns, the sink is not running and is not called again (except when a sink
  // drops a handle itself: then other threads' calls under way are not waited for).
  Subscription addSink(Sink sink);

  // Capture keeps every line in memory, for tests that read what was logged.
  void startCapture();
  std::vector<LogLine> captured() const;
  bool contains(std::string_view fragment) const;
  void clearCapture();

 private:
  // The sink list, replaced (never changed in place) under the lock: a writer takes the current
  // one and calls it after unlocking, while another thread may add or drop a sink.
  struct Sinks final : detail::SubscriptionOwner {
    explicit Sinks(Log& owner) : log(owner) {}
    void cancel(std::uint64_t id) override;
    Log& log;
  };
  using SinkList = std::vector<std::pair<std::uint64_t, Sink>>;

  mutable std::mutex mutex_;
  std::shared_mutex sinkCalls_;  // held shared while sinks run; a cancel waits for them
  std::atomic<LogLevel> minLevel_{LogLevel::Debug};
  bool console_ = true;
  bool capturing_ = false;
  std::ofstream file_;
  std::shared_ptr<const SinkList> sinks_ = std::make_shared<SinkList>();
  std::uint64_t nextSink_ = 1;
  std::shared_ptr<Sinks> sinkOwner_ = std::make_shared<Sinks>(*this);
  std::vector<LogLine> captured_;
};

}  // namespace engine

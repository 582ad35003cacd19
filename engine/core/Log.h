// The debug log: lines with a level, delivered to sinks (console, file, test capture).
// Thread-safe: the analytics client may write from its worker thread.
#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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
  void setMinLevel(LogLevel level) { minLevel_ = level; }

  void write(LogLevel level, std::string_view text);
  void debug(std::string_view text) { write(LogLevel::Debug, text); }
  void info(std::string_view text) { write(LogLevel::Info, text); }
  void warning(std::string_view text) { write(LogLevel::Warning, text); }
  void error(std::string_view text) { write(LogLevel::Error, text); }

  // Console output (stderr) is on by default; headless runs and tests turn it off.
  void setConsole(bool on) { console_ = on; }
  // Appends every line to a file; returns false when it cannot be opened.
  bool openFile(const std::string& path);
  void addSink(Sink sink);

  // Capture keeps every line in memory, for tests that read what was logged.
  void startCapture();
  std::vector<LogLine> captured() const;
  bool contains(std::string_view fragment) const;
  void clearCapture();

 private:
  mutable std::mutex mutex_;
  LogLevel minLevel_ = LogLevel::Debug;
  bool console_ = true;
  bool capturing_ = false;
  std::ofstream file_;
  std::vector<Sink> sinks_;
  std::vector<LogLine> captured_;
};

}  // namespace engine

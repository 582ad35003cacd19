// Log sinks; one mutex guards all of them so lines never interleave.
#include "engine/core/Log.h"

#include <cstdio>

namespace engine {

std::string_view toString(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

Log::Log() = default;

void Log::write(LogLevel level, std::string_view text) {
  if (level < minLevel_) return;
  LogLine line{level, std::string(text)};
  std::lock_guard lock(mutex_);
  if (console_) std::fprintf(stderr, "[%s] %s\n", toString(level).data(), line.text.c_str());
  if (file_.is_open()) {
    file_ << '[' << toString(level) << "] " << line.text << '\n';
    file_.flush();
  }
  for (auto& sink : sinks_) sink(line);
  if (capturing_) captured_.push_back(std::move(line));
}

bool Log::openFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  file_.open(path, std::ios::out | std::ios::trunc);
  return file_.is_open();
}

void Log::addSink(Sink sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void Log::startCapture() {
  std::lock_guard lock(mutex_);
  capturing_ = true;
}

std::vector<LogLine> Log::captured() const {
  std::lock_guard lock(mutex_);
  return captured_;
}

bool Log::contains(std::string_view fragment) const {
  std::lock_guard lock(mutex_);
  for (const auto& line : captured_)
    if (line.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Log::clearCapture() {
  std::lock_guard lock(mutex_);
  captured_.clear();
}

}  // namespace engine

// Log sinks; one mutex keeps console, file and capture lines whole and in order.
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

namespace {
// Set while this thread runs the sinks: a line a sink writes is not handed to them again.
thread_local bool tl_inSink = false;
}  // namespace

void Log::setConsole(bool on) {
  std::lock_guard lock(mutex_);
  console_ = on;
}

void Log::write(LogLevel level, std::string_view text) {
  if (level < minLevel_.load(std::memory_order_relaxed)) return;
  LogLine line{level, std::string(text)};
  std::shared_ptr<const SinkList> sinks;
  {
    std::lock_guard lock(mutex_);
    if (console_) std::fprintf(stderr, "[%s] %s\n", toString(level).data(), line.text.c_str());
    if (file_.is_open()) {
      file_ << '[' << toString(level) << "] " << line.text << '\n';
      file_.flush();
    }
    if (capturing_) captured_.push_back(line);
    if (!tl_inSink && !sinks_->empty()) sinks = sinks_;
  }
  if (!sinks) return;
  std::shared_lock calls(sinkCalls_);
  struct InSink {
    InSink() { tl_inSink = true; }
    ~InSink() { tl_inSink = false; }
    InSink(const InSink&) = delete;
    InSink& operator=(const InSink&) = delete;
  } inSink;
  for (const auto& [id, sink] : *sinks) sink(line);
}

bool Log::openFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  file_.open(path, std::ios::out | std::ios::trunc);
  return file_.is_open();
}

Subscription Log::addSink(Sink sink) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<SinkList>(*sinks_);
  const std::uint64_t id = nextSink_++;
  next->emplace_back(id, std::move(sink));
  sinks_ = std::move(next);
  return Subscription(std::weak_ptr<detail::SubscriptionOwner>(sinkOwner_), id);
}

void Log::Sinks::cancel(std::uint64_t id) {
  {
    std::lock_guard lock(log.mutex_);
    auto next = std::make_shared<SinkList>(*log.sinks_);
    std::erase_if(*next, [id](const auto& s) { return s.first == id; });
    log.sinks_ = std::move(next);
  }
  // Wait for the calls that took the old list; from inside a sink that would wait for itself.
  if (!tl_inSink) std::unique_lock wait(log.sinkCalls_);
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

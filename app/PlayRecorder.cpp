// Lines are formatted into one buffer reserved at the start, so recording a frame allocates
// nothing; numbers are written in their shortest form that reads back to the same bits.
#include "app/PlayRecorder.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "app/StateChecksum.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"

namespace app {

const char* const kGameVersion = "sightline 0.1";

namespace {
constexpr std::size_t kBufferBytes = 256 * 1024;
constexpr std::size_t kFlushBytes = 192 * 1024;
constexpr auto kFlushEvery = std::chrono::seconds(1);
constexpr std::string_view kEnd = "]}\n";

std::string errnoText(int err) {
  return std::generic_category().message(err);
}

bool writeAll(int fd, const char* data, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}
}  // namespace

PlayRecorder::PlayRecorder(std::filesystem::path file, engine::Log& log) : file_(std::move(file)), log_(log) {
  fd_ = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error(file_.string() + ": cannot write it (" + errnoText(errno) + ")");
  buffer_.reserve(kBufferBytes);
  lastFlush_ = std::chrono::steady_clock::now();
}

PlayRecorder::~PlayRecorder() {
  finish();
}

void PlayRecorder::begin(const nlohmann::json& start) {
  if (start.contains("screen") && start["screen"].is_array() && start["screen"].size() == 2) {
    screenWidth_ = start["screen"][0].get<int>();
    screenHeight_ = start["screen"][1].get<int>();
  }
  // The opening's first bytes are what a reader looks for in a file cut short.
  raw("{\"version\":1,\"game\":");
  raw(nlohmann::json(kGameVersion).dump());
  raw(",\"start\":");
  raw(start.dump());
  raw(",\"events\":[\n");
}

void PlayRecorder::line() {
  if (!first_) raw(",");
  first_ = false;
}

void PlayRecorder::frameKey(std::uint64_t frame) {
  line();
  raw("{\"frame\":");
  number(frame);
}

void PlayRecorder::number(std::uint64_t v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  buffer_.append(buf, r.ptr);
}

void PlayRecorder::number(double v) {
  if (!std::isfinite(v)) v = 0.0;  // JSON has no such numbers; nothing the game queues is one
  // "-0" reads back as the integer 0, and a zero's sign can reach the state's bits.
  if (v == 0.0 && std::signbit(v)) return raw("-0.0");
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  buffer_.append(buf, r.ptr);
}

void PlayRecorder::number(float v) {
  if (!std::isfinite(v)) v = 0.0f;
  if (v == 0.0f && std::signbit(v)) return raw("-0.0");
  // A reader takes the number as a double and rounds it to a float; for a very few floats the
  // shortest float text rounds twice to a neighbour, and then the double's own text is written.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  double back = 0.0;
  std::from_chars(buf, r.ptr, back);
  if (static_cast<float>(back) != v) r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v));
  buffer_.append(buf, r.ptr);
}

void PlayRecorder::text(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  buffer_.push_back('"');
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      buffer_.push_back('\\');
      buffer_.push_back(c);
    } else if (u < 0x20) {
      raw("\\u00");
      buffer_.push_back(kHex[u >> 4]);
      buffer_.push_back(kHex[u & 0xf]);
    } else {
      buffer_.push_back(c);
    }
  }
  buffer_.push_back('"');
}

void PlayRecorder::queued(const engine::Input::Event& e) {
  if (closed_ || fd_ < 0) return;
  // A loop that queues a lot between frame ends (or never ends one) must not grow the buffer.
  if (buffer_.size() >= kFlushBytes) flush();
  using Kind = engine::Input::Event::Kind;
  frameKey(frame_ + 1);
  switch (e.kind) {
    case Kind::Key:
      raw(",\"key\":");
      text(engine::keyName(e.key));
      raw(e.down ? ",\"action\":\"down\"}\n" : ",\"action\":\"up\"}\n");
      break;
    case Kind::Mouse:
      raw(",\"button\":");
      number(static_cast<std::uint64_t>(e.button));
      raw(e.down ? ",\"action\":\"down\"}\n" : ",\"action\":\"up\"}\n");
      break;
    case Kind::Pointer:
    case Kind::MouseDelta:
      raw(e.kind == Kind::Pointer ? ",\"pointer\":[" : ",\"mouseDelta\":[");
      number(e.vec.x);
      raw(",");
      number(e.vec.y);
      raw("]}\n");
      break;
    case Kind::Scroll:
      raw(",\"scroll\":");
      number(e.value);
      raw("}\n");
      break;
    case Kind::Axis:
      raw(",\"axis\":");
      text(e.text);
      raw(",\"value\":");
      number(e.value);
      raw("}\n");
      break;
    case Kind::Click:
      raw(",\"click\":");
      text(e.text);
      raw("}\n");
      break;
    case Kind::Touch:
      // A stationary pointer is queued as a move (the input treats them alike).
      raw(",\"pointer\":[");
      number(e.vec.x);
      raw(",");
      number(e.vec.y);
      raw("],\"id\":");
      number(static_cast<std::uint64_t>(e.button));
      raw(",\"phase\":\"");
      raw(e.phase == engine::TouchPhase::Stationary ? "moved" : engine::touchPhaseName(e.phase));
      raw("\"}\n");
      break;
  }
}

void PlayRecorder::frameStarts(std::uint64_t frame, double dt, engine::Engine& e) {
  if (closed_ || fd_ < 0) return;
  // The device as this frame finds it: a window resized while the last frame drew, or a script's
  // change of the screen or the network at the start of this one.
  if (const auto* screen = engine::Screen::find(e)) {
    if (screen->width() != screenWidth_ || screen->height() != screenHeight_) {
      frameKey(frame);
      raw(",\"screen\":[");
      number(static_cast<std::uint64_t>(screen->width()));
      raw(",");
      number(static_cast<std::uint64_t>(screen->height()));
      raw("]}\n");
      screenWidth_ = screen->width();
      screenHeight_ = screen->height();
    }
  }
  if (auto* network = engine::NetworkService::find(e)) {
    const auto* simulated = dynamic_cast<const engine::SimulatedNetwork*>(&network->backend());
    const int mode = simulated ? static_cast<int>(simulated->mode()) : -1;
    if (mode != network_) {
      if (simulated && network_ != kNetworkUnknown) {
        static constexpr const char* kModes[] = {"online", "offline", "slow"};
        frameKey(frame);
        raw(",\"network\":\"");
        raw(kModes[mode]);
        raw("\"}\n");
      }
      network_ = mode;
    }
  }
  frameKey(frame);
  raw(",\"dt\":");
  number(dt);
  raw("}\n");
  frame_ = frame;
}

void PlayRecorder::checkpoint(std::uint64_t frame, engine::Engine& e) {
  frameKey(frame);
  raw(",\"checksum\":\"");
  char digits[16];
  std::uint64_t v = stateChecksum(e);
  for (int i = 15; i >= 0; --i, v >>= 4) digits[i] = "0123456789abcdef"[v & 0xf];
  buffer_.append(digits, sizeof digits);
  raw("\"}\n");
  checkpointed_ = frame;
}

void PlayRecorder::frameEnded(std::uint64_t frame, engine::Engine& e) {
  if (closed_ || fd_ < 0) return;
  if (frame % kCheckpointFrames == 0) checkpoint(frame, e);
  const auto now = std::chrono::steady_clock::now();
  if (buffer_.size() >= kFlushBytes || now - lastFlush_ >= kFlushEvery) {
    flush();
    lastFlush_ = now;
  }
}

void PlayRecorder::close(engine::Engine& e) {
  if (closed_ || fd_ < 0) return;
  if (frame_ > 0 && checkpointed_ != frame_) checkpoint(frame_, e);
  finish();
}

void PlayRecorder::finish() {
  if (closed_) return;
  closed_ = true;
  if (fd_ < 0) return;
  raw(kEnd);
  flush();
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

bool PlayRecorder::flush() {
  if (fd_ < 0) return false;
  if (!buffer_.empty() && !writeAll(fd_, buffer_.data(), buffer_.size())) {
    const int err = errno;
    log_.error("recording " + file_.string() + ": cannot write (" + errnoText(err) +
               "); the recording stops after frame " + std::to_string(frame_));
    ::close(fd_);
    fd_ = -1;
    buffer_.clear();
    return false;
  }
  flushed_ += buffer_.size();
  buffer_.clear();
  return true;
}

std::string PlayRecorder::saveCopy(const std::filesystem::path& to) {
  if (fd_ >= 0 && !closed_ && !flush()) return "the recording could not be written";
  std::ifstream in(file_, std::ios::binary);
  if (!in) return "cannot read " + file_.string();
  const std::filesystem::path part = to.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) return "cannot write " + part.string();
    out << in.rdbuf();
    if (!closed_) out << kEnd;
    out.flush();
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(part, ec);
      return "cannot write " + part.string();
    }
  }
  std::error_code ec;
  std::filesystem::rename(part, to, ec);
  if (ec) {
    std::filesystem::remove(part, ec);
    return "cannot write " + to.string() + " (" + ec.message() + ")";
  }
  return {};
}

}  // namespace app

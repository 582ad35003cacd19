// Records a play as it runs (--record, and a window's rolling "last play"): every input event as
// it is queued, each frame's real time, a state checksum every few frames, and the start options,
// in the scripted-input format (version 1). A line per event; the file is flushed at least once a
// second and at exit, so a crash loses at most the last second and leaves whole frames a replay
// can still use.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"

namespace engine {
class Engine;
class Log;
}  // namespace engine

namespace app {

// "sightline 0.1": the version a recording names, and --version prints.
extern const char* const kGameVersion;

class PlayRecorder {
 public:
  // A state checksum goes in after every this many frames, and after the last one.
  static constexpr std::uint64_t kCheckpointFrames = 30;

  // Creates or empties the file; throws std::runtime_error "FILE: cannot write it (reason)".
  PlayRecorder(std::filesystem::path file, engine::Log& log);
  // Closes the file (without a last checkpoint) if close() was not called: a stopped run's
  // recording is whole too.
  ~PlayRecorder();
  PlayRecorder(const PlayRecorder&) = delete;
  PlayRecorder& operator=(const PlayRecorder&) = delete;

  const std::filesystem::path& file() const { return file_; }

  // The opening line: the version and the start options (RecordingStart's fields). Before any
  // event.
  void begin(const nlohmann::json& start);
  // The Input tap: an event queued for the coming frame.
  void queued(const engine::Input::Event& event);
  // Frame `frame` (1 = the first) is about to run with this real frame time: a change of the screen's
  // size or the simulated network since the last frame, then the end of the frame's record.
  void frameStarts(std::uint64_t frame, double dt, engine::Engine& engine);
  // After the frame: its checkpoint when due, and a flush when a second has passed since the last.
  void frameEnded(std::uint64_t frame, engine::Engine& engine);
  // The last checkpoint and the end; the file is complete from then on.
  void close(engine::Engine& engine);

  // The recording so far, complete, written to `to` (through a temporary file and a rename) while
  // this one goes on. Returns an empty string, or why it could not.
  std::string saveCopy(const std::filesystem::path& to);

  // Bytes written so far (buffered ones included), and frames recorded.
  std::uint64_t bytes() const { return flushed_ + buffer_.size(); }
  std::uint64_t frames() const { return frame_; }
  // False once a write failed (the recording stopped there; the log says why).
  bool ok() const { return fd_ >= 0; }

 private:
  void line();  // starts an event line: the separator and the frame
  void frameKey(std::uint64_t frame);
  void number(double v);
  void number(float v);
  void number(std::uint64_t v);
  void text(std::string_view s);
  void raw(std::string_view s) { buffer_.append(s); }
  void checkpoint(std::uint64_t frame, engine::Engine& engine);
  bool flush();
  void finish();

  std::filesystem::path file_;
  engine::Log& log_;
  int fd_ = -1;
  std::string buffer_;  // reserved once; a flush empties it
  std::uint64_t flushed_ = 0;
  std::uint64_t frame_ = 0;  // frames whose record is closed
  std::uint64_t checkpointed_ = 0;
  bool first_ = true;  // no event line yet
  bool closed_ = false;
  int screenWidth_ = 0, screenHeight_ = 0;
  // The simulated network's mode as last recorded; -1: the machine's own network.
  static constexpr int kNetworkUnknown = -2;
  int network_ = kNetworkUnknown;
  std::chrono::steady_clock::time_point lastFlush_;
};

}  // namespace app

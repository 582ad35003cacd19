// What every run shares, windowed or headless: the checks of the user's input, the engine with
// its services, the start scene, the progress store and the --pref values, one app tick, and the
// recording or replay of the play around each frame.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "app/InputScript.h"
#include "app/PlayRecorder.h"
#include "app/RunOptions.h"
#include "app/Runtime.h"
#include "engine/core/Subscription.h"
#include "engine/core/TypeRegistry.h"

namespace engine {
class Renderer;
}

namespace app {

struct Session {
  Session() = default;
  Session(Session&&) = default;
  Session& operator=(Session&&) = default;
  // Lets go of the recording's input tap, then closes the recording (while the log still lives).
  ~Session();

  std::unique_ptr<Runtime> runtime;
  std::optional<InputScript> script;  // --input, or the --replay file
  // The recording being played (it lives in `script`), or null.
  const Recording* replay() const { return script && script->recording() ? &*script->recording() : nullptr; }
  std::string replayFile;
  std::uint64_t lastMatch = 0;             // the replay's last checkpoint that matched
  std::unique_ptr<PlayRecorder> recorder;  // --record, or a window's rolling last play
  std::filesystem::path dataDir;
  engine::Renderer* renderer = nullptr;  // set when the run draws (a window, or --screenshot)
  engine::Subscription closeAds;         // in a window: a touch on the close button closes an ad
};

enum class Display : std::uint8_t { None, Offscreen, Window };

// Checks everything the user gave (command line, input file, settings, scene) before anything is
// written, then opens the store, writes the --pref values and brings the start scene to life.
// On failure prints the reason and returns the process exit code.
// `keepLastPlay`: record the play to the data directory's rolling last-play file (unless --record
// names one); for a loop that calls feedFrame, startFrame and endFrame around every frame.
std::variant<Session, int> startSession(const RunOptions& options, const std::string& executable,
                                        Display display, bool keepLastPlay = false);

// Exit code of a replay whose play left its recording.
inline constexpr int kReplayDiverged = 5;
// The rolling recording of a window's play, and the one before it, in the data directory.
inline constexpr const char* kLastPlayFileName = "last-play.json";
inline constexpr const char* kPreviousPlayFileName = "previous-play.json";

// Before frame `frame` (1 = the first): the script's or the replay's input for it.
void feedFrame(Session& session, std::uint64_t frame);
// Then, after any other input of the frame: a replay's screen size, the recording's close of the
// frame. Returns the real frame time to run it with: the replay's own, else `dt`.
double startFrame(Session& session, std::uint64_t frame, double dt);
// After the frame: the recording's checkpoint; a replay's comparison with its own, which prints where
// the play left the recording and returns kReplayDiverged. 0 otherwise.
int endFrame(Session& session, std::uint64_t frame);
// Closes the recording (with its last checkpoint) at the end of a run.
void finishSession(Session& session);

// One frame of the app: one engine step. While a full-screen ad is on screen the step is a held
// one, as on a phone: the game does not advance, only the ad's clock runs (and the paused frame is
// drawn again).
void tick(Session& session, double realSeconds);

// A state dump with the progress store's entries and the services' state; false when the file
// cannot be written.
bool writeDump(engine::Engine& engine, const std::filesystem::path& file,
               const engine::DumpOptions& options = {});

// The parts of a dump that belong to no object: the audio listener, the screen, the input's
// touch-only flag, the physics steps, the ad client and the network, under "services".
nlohmann::json servicesForDump(engine::Engine& engine);

}  // namespace app

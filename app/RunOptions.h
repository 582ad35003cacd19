// Everything the command line can ask of a run, checked before anything runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

// Frames a headless run takes without --frames; the most any run may ask for (a week at 60 fps
// is about 3.6e7, so this is no practical limit, but it keeps frame arithmetic far from overflow).
inline constexpr std::uint64_t kDefaultHeadlessFrames = 600;
inline constexpr std::uint64_t kMaxFrames = std::uint64_t{1} << 40;
// The longest ping reply --ping-ms takes: a minute, far past any game's timeout.
inline constexpr int kMaxPingMs = 60000;

struct PrefValue {
  std::string key;
  std::variant<std::int32_t, float> value;
};

struct FrameFile {
  std::uint64_t frame = 0;
  std::filesystem::path file;
};

struct RunOptions {
  bool headless = false;
  std::string scene;         // build index, name or file; empty: the start scene of the build settings
  std::uint64_t frames = 0;  // 0: until quit (window) or 600 frames (headless)
  double dt = 1.0 / 60.0;
  std::optional<std::filesystem::path> dataDir;
  std::optional<std::filesystem::path> assetsDir;
  std::vector<PrefValue> prefs;
  std::optional<std::filesystem::path> inputFile;
  std::optional<std::filesystem::path> recordFile;  // --record: the play, as it runs
  std::optional<std::filesystem::path> replayFile;  // --replay: a recorded play, played again
  std::vector<FrameFile> dumps;
  std::vector<FrameFile> screenshots;
  std::optional<std::filesystem::path> logFile;
  std::string device;
  bool quiet = false;
  std::optional<double> adsFill;      // the ad client's fill rate, 0..1
  std::optional<double> adPacing;     // seconds between interstitials; nullopt: the settings' value
  std::string network;                // "online", "offline" or "slow": simulated; empty: the system's
  std::optional<int> pingMs;          // reply time of the simulated network's pings (needs `network`)
  std::optional<double> adsShowFail;  // chance, 0..1, that showing a ready ad fails
  std::string analyticsDeps;          // the analytics dependency check's answer; empty: checked for real
  std::string logLevel = "info";      // lowest level of the lines logged: debug, info, warning, error
  bool dumpMeshArrays = false;        // dumps carry every mesh's vertices and triangles
  bool events = false;                // print the event log of the data directory and stop
  // --random-input: the seed of random input every frame (RandomInput, for soak runs).
  std::optional<std::uint64_t> randomInput;
};

// A command line that cannot run: the message says which option and what is wrong.
struct UsageError {
  std::string message;
  int exitCode = 2;
};

// Parses argv. Returns the options, or a UsageError (also for --help, with exit code 0 and the
// help text as the message).
std::variant<RunOptions, UsageError> parseCommandLine(int argc, char** argv);

}  // namespace app

// Command line parsing with CLI11, plus the checks CLI11 cannot do (KEY=VALUE, FRAME:FILE).
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include <CLI/CLI.hpp>

#include "app/PlayRecorder.h"
#include "app/RunOptions.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/scene/StateDump.h"

namespace app {

namespace {
// Tries a 32-bit integer first and a float second, so "level=3" is stored as an integer and
// "level=3.0" as a float. On failure it fills `error` and returns nothing.
std::optional<PrefValue> parsePref(const std::string& text, std::string& error) {
  // The first '=' splits the text, so a key cannot contain one. An empty key is refused here, an
  // empty value further down.
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--pref " + text + ": expected KEY=VALUE";
    return std::nullopt;
  }
  PrefValue p;
  p.key = text.substr(0, eq);
  // Keys end up in dumps and logs as JSON text, which must be UTF-8.
  if (!engine::isValidUtf8(p.key)) {
    // The message escapes the text because the bytes it quotes are the ones that are not valid
    // UTF-8.
    error = "--pref " + engine::escapeInvalidUtf8(text) + ": KEY must be valid UTF-8";
    return std::nullopt;
  }
  const std::string value = text.substr(eq + 1);
  std::int32_t i = 0;
  const char* end = value.data() + value.size();
  // from_chars moves ptr past the digits even when the number is too large, so ptr == end means
  // the whole value is digits. "3000000000" therefore gets the range error, while "3.5" stops at
  // the dot and goes on to strtof. With an empty value ptr equals end as well, hence the extra
  // test.
  if (auto [ptr, ec] = std::from_chars(value.data(), end, i); ptr == end && !value.empty()) {
    // Whole digits that do not fit would otherwise be stored as a float the game never reads.
    if (ec == std::errc::result_out_of_range) {
      error = "--pref " + text + ": VALUE does not fit a 32-bit integer (-2147483648 to 2147483647)";
      return std::nullopt;
    }
    if (ec == std::errc()) {
      p.value = i;
      return p;
    }
  }
  char* stop = nullptr;
  const float f = std::strtof(value.c_str(), &stop);
  // The value must be used up to its last character, which refuses "1.5x". isfinite refuses "inf",
  // "nan" and numbers too large for a float, such as "1e99".
  if (!value.empty() && stop == value.c_str() + value.size() && std::isfinite(f)) {
    p.value = f;
    return p;
  }
  error = "--pref " + text + ": VALUE must be a 32-bit integer or a finite number";
  return std::nullopt;
}

std::optional<FrameFile> parseFrameFile(const std::string& option, const std::string& text,
                                        std::string& error) {
  // Splitting at the first colon leaves later ones to the file name: "10:a:b.json" is frame 10 and
  // file "a:b.json". Both sides must hold something.
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    error = option + " " + text + ": expected FRAME:FILE";
    return std::nullopt;
  }
  std::uint64_t frame = 0;
  const char* begin = text.data();
  // The range ends at the colon, and ptr must reach it, so "1x:file" is refused. A minus sign or a
  // number too large for 64 bits fails as well.
  if (auto [ptr, ec] = std::from_chars(begin, begin + colon, frame);
      ec != std::errc() || ptr != begin + colon) {
    error = option + " " + text + ": FRAME must be a whole number";
    return std::nullopt;
  }
  return FrameFile{frame, text.substr(colon + 1)};
}

// A whole number of frames; CLI11 would read "-1" as the largest unsigned value.
bool parseFrames(const std::string& text, std::uint64_t& out, std::string& error) {
  const char* end = text.data() + text.size();
  // from_chars accepts no minus sign for an unsigned type. It stores the number before the limit
  // is tested, so after a false result `out` may hold a value that is too large and must not be
  // used.
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  if (text.empty() || ec != std::errc() || ptr != end || out > kMaxFrames) {
    error = "--frames " + text + ": expected a whole number from 0 to " + std::to_string(kMaxFrames);
    return false;
  }
  return true;
}

// A finite number within [low, high]; NaN compares false with everything, so test it first.
bool parseNumber(const std::string& option, const std::string& text, double low, double high, double& out,
                 std::string& error) {
  // strtod reports where it stopped: at the start for "abc", before the "s" for "2s". Both differ
  // from the end of the text and are refused. `out` is written only on success, so a caller's
  // default survives an error.
  char* stop = nullptr;
  const double v = std::strtod(text.c_str(), &stop);
  if (text.empty() || stop != text.c_str() + text.size() || !std::isfinite(v) || v < low || v > high) {
    std::ostringstream range;
    range << low << " to " << high;
    error = option + " " + text + ": expected a number from " + range.str();
    return false;
  }
  out = v;
  return true;
}

// The options of the simulated platform: ping time, ad show failures, the analytics check.
std::optional<UsageError> parsePlatformOptions(const std::string& pingMs, const std::string& adsShowFail,
                                               RunOptions& o) {
  // Runs after CLI11 has filled `o`, because the ping time is judged against the chosen network.
  // The first problem found is returned; nullopt means that all three options are fine or not
  // given.
  std::string error;
  if (!pingMs.empty()) {
    int ms = 0;
    const char* end = pingMs.data() + pingMs.size();
    if (auto [ptr, ec] = std::from_chars(pingMs.data(), end, ms);
        ec != std::errc() || ptr != end || ms < 0 || ms > kMaxPingMs)
      return UsageError{"sightline: --ping-ms " + pingMs + ": expected whole milliseconds from 0 to " +
                        std::to_string(kMaxPingMs)};
    // The number is checked before the network, so "--ping-ms abc" without --network complains
    // about the number first.
    if (o.network.empty())
      return UsageError{"sightline: --ping-ms " + pingMs +
                        " needs --network online or slow (the machine's own network times its own pings)"};
    if (o.network == "offline")
      return UsageError{"sightline: --ping-ms " + pingMs + ": an offline network answers no pings"};
    o.pingMs = ms;
  }
  if (!adsShowFail.empty()) {
    double rate = 0.0;
    if (!parseNumber("--ads-show-fail", adsShowFail, 0.0, 1.0, rate, error))
      return UsageError{"sightline: " + error};
    o.adsShowFail = rate;
  }
  // An empty name means the option was not given. Any other must be one dependencyStatusFromName
  // knows, and the error lists the choices.
  if (!o.analyticsDeps.empty() && !engine::dependencyStatusFromName(o.analyticsDeps))
    return UsageError{"sightline: --analytics-deps " + o.analyticsDeps + ": expected one of " +
                      engine::dependencyStatusNames()};
  return std::nullopt;
}

bool endsWithPng(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
  // for bytes above 127. Thanks to the lowering, "shot.PNG" passes too.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}
}  // namespace

// Works in three stages: CLI11 sorts the arguments into flags and texts, the checks below turn
// texts into numbers and frame lists, and the plain paths are copied last. The first error ends
// the parsing, so a returned RunOptions has passed all the checks.
std::variant<RunOptions, UsageError> parseCommandLine(int argc, char** argv) {
  RunOptions o;
  CLI::App cli{"Sightline: a stealth game. Without --headless it opens a window."};
  cli.set_version_flag("--version", kGameVersion);
  // Numbers are taken as text, so the checks below can quote what was typed and tell an option
  // left out (an empty string) from one given as 0.
  std::vector<std::string> prefs, dumps, shots;
  std::string dataDir, assetsDir, inputFile, logFile, frames, dt, adsFill, adPacing, recordFile, replayFile;
  cli.add_flag("--headless", o.headless, "run without a window, with a fixed frame time");
  cli.add_option("--scene", o.scene, "scene to start: build index, name, or path of a scene file");
  cli.add_option("--frames", frames, "number of frames to run (headless default 600)");
  cli.add_option("--dt", dt, "fixed real frame time in seconds (headless, 0.0001 to 1), default 1/60");
  cli.add_option("--data-dir", dataDir,
                 "directory of the progress store (default: the user's data directory)");
  cli.add_option("--assets", assetsDir, "assets directory (default: found next to the executable)");
  // A vector option in CLI11 would otherwise swallow the bare words that follow it. With
  // allow_extra_args(false) each --pref takes one value and is repeated for more; --dump and
  // --screenshot work the same way.
  cli.add_option("--pref", prefs, "KEY=VALUE written to the progress store before the first frame")
      ->allow_extra_args(false);
  cli.add_option("--input", inputFile, "timeline of scripted input (JSON)")->check(CLI::ExistingFile);
  cli.add_option("--record", recordFile, "write a recording of the play to this file as it runs");
  cli.add_option("--replay", replayFile, "play a recording again: its start options, input and frame times");
  cli.add_option("--dump", dumps, "FRAME:FILE, write a state dump after that frame (repeatable)")
      ->allow_extra_args(false);
  cli.add_option("--screenshot", shots, "FRAME:FILE.png, write a picture of that frame (repeatable)")
      ->allow_extra_args(false);
  cli.add_option("--log", logFile, "write every log line to this file");
  cli.add_option(
      "--device", o.device,
      "device profile: phone (default), notch, desktop, or touch (a phone without keyboard or stick)");
  cli.add_flag("--quiet", o.quiet, "print no log lines on the console");
  cli.add_option("--ads-fill", adsFill, "chance (0..1) that an ad request finds an ad, default 1");
  cli.add_option("--ad-pacing", adPacing,
                 "least real seconds between interstitials (default: interstitialPacing of the settings, "
                 "60); 0: no pacing");
  cli.add_option("--network", o.network, "simulated network: online, offline or slow (default: the system's)")
      ->check(CLI::IsMember({"online", "offline", "slow"}));
  std::string pingMs, adsShowFail;
  cli.add_option("--ping-ms", pingMs, "milliseconds a ping of the simulated network takes (needs --network)");
  cli.add_option("--ads-show-fail", adsShowFail, "chance (0..1) that showing a ready ad fails, default 0");
  cli.add_option("--analytics-deps", o.analyticsDeps,
                 "answer of the analytics dependency check: " + engine::dependencyStatusNames());
  cli.add_option("--log-level", o.logLevel, "lowest level logged: debug, info (default), warning, error")
      ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  cli.add_flag("--dump-mesh-arrays", o.dumpMeshArrays,
               "state dumps carry every mesh's vertices and triangles");
  cli.add_flag("--events", o.events, "print the analytics event log of the data directory and stop");
  std::string randomSeed;
  cli.add_option("--random-input", randomSeed,
                 "SEED: random axes, keys and clicks every frame (headless soak runs)");
  // Help and version requests are thrown as kinds of ParseError, so they must be caught before it.
  // They carry 0, since they are answers and not mistakes, while real parse errors carry 2.
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return UsageError{cli.help(), 0};
  } catch (const CLI::CallForVersion&) {
    return UsageError{kGameVersion, 0};
  } catch (const CLI::ParseError& e) {
    return UsageError{std::string("sightline: ") + e.what() + "\nRun with --help for the options.", 2};
  }
  std::string error;
  if (!frames.empty() && !parseFrames(frames, o.frames, error)) return UsageError{"sightline: " + error};
  if (!dt.empty() && !parseNumber("--dt", dt, 1e-4, 1.0, o.dt, error))
    return UsageError{"sightline: " + error};
  if (!adsFill.empty()) {
    double fill = 1.0;
    if (!parseNumber("--ads-fill", adsFill, 0.0, 1.0, fill, error)) return UsageError{"sightline: " + error};
    o.adsFill = fill;
  }
  if (!adPacing.empty()) {
    double pacing = 0.0;
    if (!parseNumber("--ad-pacing", adPacing, 0.0, 1e9, pacing, error))
      return UsageError{"sightline: " + error};
    o.adPacing = pacing;
  }
  if (auto bad = parsePlatformOptions(pingMs, adsShowFail, o)) return *bad;
  // The table pairs "was it given" with the option's name. A new option that shapes the start or
  // the input of a play needs a row here. Options that only watch or store, such as --dump, --log
  // and --data-dir, stay allowed.
  if (!replayFile.empty()) {
    // A replay starts the way its recording did, and its input is the recording's.
    const std::pair<bool, const char*> fixed[] = {{!o.scene.empty(), "--scene"},
                                                  {!prefs.empty(), "--pref"},
                                                  {!o.device.empty(), "--device"},
                                                  {!o.network.empty(), "--network"},
                                                  {!adsFill.empty(), "--ads-fill"},
                                                  {!adPacing.empty(), "--ad-pacing"},
                                                  {!dt.empty(), "--dt"},
                                                  {!inputFile.empty(), "--input"},
                                                  {!randomSeed.empty(), "--random-input"},
                                                  {!recordFile.empty(), "--record"},
                                                  {!pingMs.empty(), "--ping-ms"},
                                                  {!adsShowFail.empty(), "--ads-show-fail"},
                                                  {!o.analyticsDeps.empty(), "--analytics-deps"}};
    // The first row that applies is the one named, even if several options clash.
    for (const auto& [given, option] : fixed)
      if (given)
        return UsageError{"sightline: --replay " + replayFile + ": " + option +
                          " cannot go with it (the recording holds the play's start and input)"};
  }
  // A headless run without --frames runs its default, a replay its recording's frames (checked once
  // the file is read); a window without it runs until closed.
  const std::uint64_t lastFrame =
      o.frames ? o.frames : (o.headless && replayFile.empty() ? kDefaultHeadlessFrames : 0);
  for (const auto& p : prefs) {
    auto v = parsePref(p, error);
    if (!v) return UsageError{"sightline: " + error};
    o.prefs.push_back(*v);
  }
  for (const auto& d : dumps) {
    auto v = parseFrameFile("--dump", d, error);
    if (!v) return UsageError{"sightline: " + error};
    // A lastFrame of 0 means the end is not known here, so the test is skipped. With --frames 100,
    // a dump at frame 100 is accepted and one at 101 refused.
    if (lastFrame && v->frame > lastFrame)
      return UsageError{"sightline: --dump " + d + ": the run ends after frame " + std::to_string(lastFrame)};
    o.dumps.push_back(*v);
  }
  for (const auto& s : shots) {
    auto v = parseFrameFile("--screenshot", s, error);
    if (!v) return UsageError{"sightline: " + error};
    // Frame 0 is the state before the first tick: a dump can show it, but no picture has been
    // drawn yet.
    if (v->frame == 0) return UsageError{"sightline: --screenshot " + s + ": pictures start at frame 1"};
    if (lastFrame && v->frame > lastFrame)
      return UsageError{"sightline: --screenshot " + s + ": the run ends after frame " +
                        std::to_string(lastFrame)};
    if (!endsWithPng(v->file))
      return UsageError{"sightline: --screenshot " + s + ": pictures are PNG files; name it FILE.png"};
    o.screenshots.push_back(*v);
  }
  if (!randomSeed.empty()) {
    std::uint64_t seed = 0;
    const char* end = randomSeed.data() + randomSeed.size();
    // Seeds use the full 64 bits, 0 included. As the option's presence is judged by its text,
    // "--random-input 0" is a real seed and not "no random input".
    if (auto [ptr, ec] = std::from_chars(randomSeed.data(), end, seed); ec != std::errc() || ptr != end)
      return UsageError{"sightline: --random-input " + randomSeed +
                        ": SEED must be a whole number below 2^64"};
    if (!o.headless) return UsageError{"sightline: --random-input needs --headless"};
    o.randomInput = seed;
  }
  // Only given paths are copied, so the run can tell a path that was left out and choose its own
  // default, as the event log printing does with dataDir.
  if (!dataDir.empty()) o.dataDir = dataDir;
  if (!assetsDir.empty()) o.assetsDir = assetsDir;
  if (!inputFile.empty()) o.inputFile = inputFile;
  if (!logFile.empty()) o.logFile = logFile;
  if (!recordFile.empty()) o.recordFile = recordFile;
  if (!replayFile.empty()) o.replayFile = replayFile;
  return o;
}

}  // namespace app

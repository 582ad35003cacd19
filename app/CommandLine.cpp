// Command line parsing with CLI11, plus the checks CLI11 cannot do (KEY=VALUE, FRAME:FILE).
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "app/RunOptions.h"

namespace app {

namespace {
std::optional<PrefValue> parsePref(const std::string& text, std::string& error) {
  const auto eq = text.find('=');
  if (eq == std::string::npos || eq == 0) {
    error = "--pref " + text + ": expected KEY=VALUE";
    return std::nullopt;
  }
  PrefValue p;
  p.key = text.substr(0, eq);
  const std::string value = text.substr(eq + 1);
  std::int32_t i = 0;
  const char* end = value.data() + value.size();
  if (auto [ptr, ec] = std::from_chars(value.data(), end, i);
      ec == std::errc() && ptr == end && !value.empty()) {
    p.value = i;
    return p;
  }
  char* stop = nullptr;
  const float f = std::strtof(value.c_str(), &stop);
  if (!value.empty() && stop == value.c_str() + value.size() && std::isfinite(f)) {
    p.value = f;
    return p;
  }
  error = "--pref " + text + ": VALUE must be a 32-bit integer or a finite number";
  return std::nullopt;
}

std::optional<FrameFile> parseFrameFile(const std::string& option, const std::string& text,
                                        std::string& error) {
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    error = option + " " + text + ": expected FRAME:FILE";
    return std::nullopt;
  }
  std::uint64_t frame = 0;
  const char* begin = text.data();
  if (auto [ptr, ec] = std::from_chars(begin, begin + colon, frame);
      ec != std::errc() || ptr != begin + colon) {
    error = option + " " + text + ": FRAME must be a whole number";
    return std::nullopt;
  }
  return FrameFile{frame, text.substr(colon + 1)};
}
}  // namespace

std::variant<RunOptions, UsageError> parseCommandLine(int argc, char** argv) {
  RunOptions o;
  CLI::App cli{"Sightline: a stealth game. Without --headless it opens a window."};
  cli.set_version_flag("--version", "sightline 0.1");
  std::vector<std::string> prefs, dumps, shots;
  std::string dataDir, assetsDir, inputFile, logFile;
  cli.add_flag("--headless", o.headless, "run without a window, with a fixed frame time");
  cli.add_option("--scene", o.scene, "scene to start: build index, name, or path of a scene file");
  cli.add_option("--frames", o.frames, "number of frames to run (headless default 600)");
  cli.add_option("--dt", o.dt, "fixed real frame time in seconds (headless), default 1/60")
      ->check(CLI::Range(1e-4, 1.0));
  cli.add_option("--data-dir", dataDir,
                 "directory of the progress store (default: the user's data directory)");
  cli.add_option("--assets", assetsDir, "assets directory (default: found next to the executable)");
  cli.add_option("--pref", prefs, "KEY=VALUE written to the progress store before the first frame")
      ->allow_extra_args(false);
  cli.add_option("--input", inputFile, "timeline of scripted input (JSON)")->check(CLI::ExistingFile);
  cli.add_option("--dump", dumps, "FRAME:FILE, write a state dump after that frame (repeatable)")
      ->allow_extra_args(false);
  cli.add_option("--screenshot", shots, "FRAME:FILE.png, write a picture of that frame (repeatable)")
      ->allow_extra_args(false);
  cli.add_option("--log", logFile, "write every log line to this file");
  cli.add_option("--device", o.device, "device profile: screen size and safe area");
  cli.add_flag("--quiet", o.quiet, "print no log lines on the console");
  cli.add_option("--ads-fill", o.adsFill, "chance (0..1) that an ad request finds an ad, default 1")
      ->check(CLI::Range(0.0, 1.0));
  cli.add_option("--network", o.network, "simulated network: online, offline or slow (default: the system's)")
      ->check(CLI::IsMember({"online", "offline", "slow"}));
  cli.add_flag("--events", o.events, "print the analytics event log of the data directory and stop");
  cli.add_option("--random-input", o.randomInput,
                 "SEED: random axes, keys and clicks every frame (soak runs)");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return UsageError{cli.help(), 0};
  } catch (const CLI::CallForVersion&) {
    return UsageError{"sightline 0.1", 0};
  } catch (const CLI::ParseError& e) {
    return UsageError{std::string("sightline: ") + e.what() + "\nRun with --help for the options.", 2};
  }
  std::string error;
  for (const auto& p : prefs) {
    auto v = parsePref(p, error);
    if (!v) return UsageError{"sightline: " + error};
    o.prefs.push_back(*v);
  }
  for (const auto& d : dumps) {
    auto v = parseFrameFile("--dump", d, error);
    if (!v) return UsageError{"sightline: " + error};
    o.dumps.push_back(*v);
  }
  for (const auto& s : shots) {
    auto v = parseFrameFile("--screenshot", s, error);
    if (!v) return UsageError{"sightline: " + error};
    if (v->frame == 0) return UsageError{"sightline: --screenshot " + s + ": pictures start at frame 1"};
    o.screenshots.push_back(*v);
  }
  if (!dataDir.empty()) o.dataDir = dataDir;
  if (!assetsDir.empty()) o.assetsDir = assetsDir;
  if (!inputFile.empty()) o.inputFile = inputFile;
  if (!logFile.empty()) o.logFile = logFile;
  return o;
}

}  // namespace app

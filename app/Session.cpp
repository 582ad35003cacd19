// Run start-up. Exit codes: 2 bad command line, input, replay or settings; 3 bad scene; 4 no display;
// 5 a replay that left its recording.
#include "app/Session.h"

#include <cmath>
#include <fstream>
#include <iostream>

#include "app/AdOverlay.h"
#include "app/StateChecksum.h"
#include "app/StoreNotice.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/AdClient.h"
#include "engine/platform/AnalyticsClient.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/render/Display.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/StateDump.h"
#include "engine/store/DataDirectory.h"
#include "engine/store/ProgressStore.h"
#include "engine/store/SqliteStore.h"

namespace app {

namespace {
// The match is exact and lower case. A name other than these three, the empty string included,
// gives Info and no error.
engine::LogLevel logLevelOf(const std::string& name) {
  if (name == "debug") return engine::LogLevel::Debug;
  if (name == "warning") return engine::LogLevel::Warning;
  if (name == "error") return engine::LogLevel::Error;
  return engine::LogLevel::Info;
}

// Takes both the --pref values and a recording's stored entries. The type a value holds picks the
// setter, so an int 1 and a float 1.0 go into the store by different calls. The store must be open
// before this runs.
void writePrefs(engine::ProgressStore& store, const std::vector<PrefValue>& prefs) {
  for (const auto& p : prefs) {
    if (const auto* i = std::get_if<std::int32_t>(&p.value)) {
      store.setInt(p.key, *i);
    } else {
      store.setFloat(p.key, std::get<float>(p.value));
    }
  }
}
}  // namespace

namespace {
// One entry in the form a recording keeps. JSON has no number for NaN or infinity, and nlohmann
// would write null for them, so they become the strings "nan", "inf" and "-inf" and the value can
// still be told on reading.
nlohmann::json storeValue(const std::string& key, const std::variant<std::int32_t, float>& value) {
  if (const auto* i = std::get_if<std::int32_t>(&value)) return {{"key", key}, {"int", *i}};
  const float f = std::get<float>(value);
  if (std::isnan(f)) return {{"key", key}, {"float", "nan"}};
  if (std::isinf(f)) return {{"key", key}, {"float", f > 0 ? "inf" : "-inf"}};
  return {{"key", key}, {"float", f}};
}

// The store as typed values: a key whose int reads the same under two fallbacks holds an int.
nlohmann::json storeValues(const engine::ProgressStore& store) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [key, text] : store.entries()) {
    // One probe cannot tell a stored 0 from the fallback 0. A stored int 0 reads 0 and 0, so it is
    // an int; a key that holds a float gives back the fallbacks, 0 and then 1, so it is read again
    // as a float.
    if (store.getInt(key, 0) == store.getInt(key, 1)) {
      list.push_back(storeValue(key, store.getInt(key, 0)));
    } else {
      list.push_back(storeValue(key, store.getFloat(key, 0.0f)));
    }
  }
  return list;
}

// The start options a replay needs, as RecordingStart reads them.
nlohmann::json recordingStart(const RunOptions& run, const RuntimeConfig& config,
                              const BuildSettings& settings, const std::string& scene, std::uint64_t digest,
                              engine::Engine& e, Display display) {
  // These are the command line's values, kept beside "store". The store already contains them when
  // this runs, so a replay drops its --pref list and fills its store from "store" alone.
  nlohmann::json prefs = nlohmann::json::array();
  for (const auto& p : run.prefs) prefs.push_back(storeValue(p.key, p.value));
  const auto& screen = engine::Screen::of(e);
  // Screen size and touch-only come from the live engine, not from the options, because they
  // depend on the device that was installed. The ad pacing is written as the number in force: a
  // later change to the settings' default then does not change how this play is replayed.
  nlohmann::json start = {
      {"scene", scene},
      {"sceneDigest", hex16(digest)},
      {"prefs", prefs},
      {"store", storeValues(e.service<engine::ProgressStore>())},
      {"device", run.device.empty() ? "phone" : run.device},
      {"screen", {screen.width(), screen.height()}},
      {"window", display == Display::Window},
      {"touchOnly", engine::Input::of(e).touchOnly()},
      {"network", config.network},
      {"pingMs", config.pingMs ? nlohmann::json(*config.pingMs) : nlohmann::json(nullptr)},
      {"adsFill", config.adsFill},
      {"adsShowFailure", config.adsShowFailure},
      {"analyticsDeps", config.analyticsDeps},
      {"adPacing", config.adPacing.value_or(settings.interstitialPacing)},
      {"adSeed", config.adSeed},
      {"randomInput", nullptr},
      {"dt", run.dt}};
  if (run.randomInput) start["randomInput"] = *run.randomInput;
  return start;
}

// Opening the recording empties its file, so it must not be a file the run reads or keeps: the
// input, the log, the progress store and its journals, the event log. Nor a pipe, which would
// hold the run until something reads it.
std::string recordFileProblem(const std::filesystem::path& file, const RunOptions& options,
                              const std::filesystem::path& dataDir) {
  std::error_code ec;
  // A file that does not exist yet has nothing to lose, so it is accepted before the other checks.
  if (!std::filesystem::exists(file, ec)) return {};
  if (!std::filesystem::is_regular_file(file, ec)) return "is not a regular file";
  const std::string progress(engine::kProgressFileName);
  const std::pair<std::optional<std::filesystem::path>, const char*> kept[] = {
      {options.inputFile, "the --input file"},
      {options.logFile, "the --log file"},
      {dataDir / progress, "the progress store"},
      {dataDir / (progress + "-wal"), "the progress store's journal"},
      {dataDir / (progress + "-shm"), "the progress store's journal"},
      {dataDir / std::string(engine::kEventLogFileName), "the event log"}};
  // equivalent() compares the files themselves, not the spelling of their paths, so a link or a
  // relative path to the progress store is caught too. For a kept file that does not exist it
  // reports an error through ec and returns false, which skips that entry.
  for (const auto& [other, what] : kept)
    if (other && std::filesystem::equivalent(file, *other, ec)) return std::string("is ") + what;
  return {};
}

// A replay must start where its recording did: same game, same scene files, frames it holds.
int checkReplay(const Recording& replay, const RunOptions& options, const std::string& file) {
  // Returns 0 to go on, or exit code 2 after printing the reason. It looks only at the recording
  // and the options, so it can run before an engine exists; the scene's digest has to wait until
  // the scene is prepared.
  const std::string where = "sightline: --replay " + file + ": ";
  if (replay.game != kGameVersion) {
    std::cerr << where << "recorded by \"" << replay.game << "\", and this is \"" << kGameVersion
              << "\": its play would not be the same\n";
    return 2;
  }
  // Zero frames means the option was not given, so the whole recording plays. With 600 recorded
  // frames, --frames 200 makes 200 the last frame and a dump at 300 is refused, while --frames 700
  // is itself refused just below.
  const std::uint64_t last = options.frames ? options.frames : replay.frames();
  if (options.frames > replay.frames()) {
    std::cerr << where << "--frames " << options.frames << ": the recording holds " << replay.frames()
              << " frames\n";
    return 2;
  }
  // Both lists get the same test; comparing the list's address tells which option to name in the
  // message.
  for (const auto* list : {&options.dumps, &options.screenshots})
    for (const auto& f : *list)
      if (f.frame > last) {
        std::cerr << where << (list == &options.dumps ? "--dump " : "--screenshot ") << f.frame << ":"
                  << f.file.string() << ": the replay ends after frame " << last << '\n';
        return 2;
      }
  // A recording cut short is still playable up to its last whole frame, so this is a notice and
  // not a failure.
  if (replay.truncated)
    std::cerr << where << "the recording stops after frame " << replay.frames()
              << " without its end (the game was stopped while it played); replaying its whole frames\n";
  return 0;
}
}  // namespace

// The lookups use find, which gives null for a service the engine does not have; its section is
// then left out of the dump. A dump can therefore be taken from an engine with only some of the
// services.
nlohmann::json servicesForDump(engine::Engine& e) {
  nlohmann::json services = nlohmann::json::object();
  if (auto* audio = engine::AudioSystem::find(e))
    services["audio"] = {
        {"listenerVolume", engine::detail::writeFloat(static_cast<double>(audio->listenerVolume()))}};
  if (const auto* screen = engine::Screen::find(e))
    services["screen"] = {{"device", screen->device().name},
                          {"width", screen->width()},
                          {"height", screen->height()},
                          {"safeArea", engine::FieldCodec<engine::ScreenRect>::write(screen->safeArea())}};
  if (const auto* input = engine::Input::find(e)) services["input"] = {{"touchOnly", input->touchOnly()}};
  if (auto* physics = engine::PhysicsWorld::find(e)) services["physics"] = {{"steps", physics->stepCount()}};
  if (auto* ads = engine::AdClient::find(e)) services["ads"] = ads->dumpState();
  if (auto* network = engine::NetworkService::find(e)) {
    nlohmann::json n;
    // Read from the backend: a dump is no check of the game's, so it logs nothing.
    n["reachability"] = std::string(engine::toString(network->backend().reachability()));
    if (auto* simulated = dynamic_cast<engine::SimulatedNetwork*>(&network->backend())) {
      // Indexed by the mode's numeric value, so the order here must follow the enum's, and a new
      // mode needs a name here or the lookup runs past the array.
      static constexpr const char* kModes[] = {"online", "offline", "slow"};
      n["simulated"] = kModes[static_cast<int>(simulated->mode())];
      n["pingMs"] = simulated->replyMilliseconds();
      n["pingsStarted"] = simulated->pingsStarted();
    } else {
      // Null says that a network service exists but its backend is not the simulated one; with no
      // service at all the "network" section is absent.
      n["simulated"] = nullptr;
    }
    services["network"] = std::move(n);
  }
  return services;
}

// The state is collected before the file is opened, so a failure while collecting leaves an
// earlier dump at that path as it was.
bool writeDump(engine::Engine& e, const std::filesystem::path& file, const engine::DumpOptions& options) {
  nlohmann::json dump = engine::dumpState(e, options);
  dump["services"] = servicesForDump(e);
  nlohmann::json store = nlohmann::json::object();
  // Before openStore there may be no store service; "store" is then an empty object, not a missing
  // key. Keys are escaped because nlohmann refuses to write text that is not valid UTF-8.
  if (auto* prefs = e.findService<engine::ProgressStore>())
    for (const auto& [key, value] : prefs->entries()) store[engine::escapeInvalidUtf8(key)] = value;
  dump["store"] = std::move(store);
  std::ofstream out(file, std::ios::trunc);
  if (!out) return false;
  out << engine::dumpText(dump);
  return static_cast<bool>(out);
}

// The tap holds a bare pointer to the recorder, so it must be cleared before the recorder is
// freed. A moved-from Session has neither runtime nor recorder, so its destructor leaves the tap
// of the Session that took them over alone.
Session::~Session() {
  if (runtime && recorder)
    if (auto* input = engine::Input::find(runtime->engine())) input->setTap({});
  recorder.reset();
}

// Works in stages whose order matters: read the input, settle the options, build the engine,
// prepare the scene, open the recording, open and fill the store, begin the recording, activate
// the scene. An early return destroys the local Session, which takes down whatever was built so
// far.
std::variant<Session, int> startSession(const RunOptions& options, const std::string& executable,
                                        Display display, bool keepLastPlay) {
  const auto assets = options.assetsDir ? std::optional(*options.assetsDir) : findAssetsRoot(executable);
  if (!assets) {
    std::cerr << "sightline: cannot find the assets folder (scenes.json); pass --assets DIR\n";
    return 2;
  }
  Session session;
  try {
    if (options.inputFile) {
      session.script = InputScript::read(*options.inputFile);
      // The same reader accepts scripts and recordings, so each option checks which kind it got
      // and points the user to the other one.
      if (session.script->recording()) {
        std::cerr << "sightline: --input " << options.inputFile->string()
                  << ": this is a recording of a play; play it with --replay\n";
        return 2;
      }
    }
    if (options.replayFile) {
      session.script = InputScript::read(*options.replayFile);
      if (!session.script->recording()) {
        std::cerr << "sightline: --replay " << options.replayFile->string()
                  << ": not a recording (it has no \"version\"); a script of input goes with --input\n";
        return 2;
      }
      session.replayFile = options.replayFile->string();
    }
  } catch (const InputScriptError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }
  // A replay starts the way its recording did; the command line cannot set these along with it.
  RunOptions run = options;
  // From here `run` holds the values in force and `options` what the user typed. Settings that
  // shape the play must be read from `run`, or a replay would use the command line's instead of
  // the recording's.
  if (session.replay()) {
    if (const int code = checkReplay(*session.replay(), options, session.replayFile)) return code;
    const RecordingStart& start = session.replay()->start;
    run.scene = start.scene;
    run.device = start.device;
    run.network = start.network;
    run.adsFill = start.adsFill;
    run.adPacing = start.adPacing;
    run.pingMs = start.pingMs;
    run.adsShowFail = start.adsShowFailure;
    run.analyticsDeps = start.analyticsDeps;
    run.prefs.clear();
  }
  const std::string device = run.device.empty() ? "phone" : run.device;
  if (!engine::Screen::profile(device)) {
    std::cerr << "sightline: " << (session.replay() ? "--replay " + session.replayFile + ": " : "--device ")
              << device << ": unknown device; known: " << engine::Screen::profileNames() << '\n';
    return 2;
  }

  RuntimeConfig config;
  config.assetsRoot = *assets;
  // Set for a replay too, although its store stays in memory: the --record check below needs the
  // path to keep a recording from overwriting the player's files.
  session.dataDir = options.dataDir ? *options.dataDir : engine::defaultDataDirectory();
  // A replay plays on a store of its own, in memory, filled as the recording's started: it neither
  // reads nor changes the player's progress.
  if (!session.replay()) config.dataDir = session.dataDir;
  config.consoleLog = !options.quiet;
  config.adsFill = run.adsFill.value_or(1.0);
  config.adPacing = run.adPacing;
  config.network = run.network;
  config.pingMs = run.pingMs;
  config.adsShowFailure = run.adsShowFail.value_or(0.0);
  config.analyticsDeps = run.analyticsDeps;
  config.logLevel = logLevelOf(options.logLevel);
  if (session.replay()) config.adSeed = session.replay()->start.adSeed;
  config.launchPages = display == Display::Window && !session.replay();
  engine::PreparedScene prepared;
  std::string scene;
  // Handlers are tried in order, so the scene and drawing errors must stand before std::exception
  // to keep their own exit codes. `prepared` and `scene` are declared outside because the steps
  // after the block use them.
  try {
    session.runtime = std::make_unique<Runtime>(config);
    engine::Engine& e = session.runtime->engine();
    if (options.logFile && !e.log().openFile(options.logFile->string())) {
      std::cerr << "sightline: --log " << options.logFile->string() << ": cannot write this file\n";
      return 2;
    }
    const engine::Screen& screen = engine::Screen::install(e, device);
    engine::Input::of(e).setTouchOnly(screen.device().touchOnly);
    if (display != Display::None) {
      engine::DisplayOptions d;
      d.headless = display == Display::Offscreen;
      session.renderer = &engine::installRenderer(e, d);
      installAdOverlay(e, *session.renderer);
      installStoreNotice(*session.renderer);
    }
    // Preparing only loads and checks the scene; it comes to life at activate, after the store is
    // filled. A broken scene thus ends the run before the progress store is opened.
    scene = run.scene.empty() ? session.runtime->settings().startScene : run.scene;
    prepared = engine::SceneManager::of(e).prepare(scene);
  } catch (const engine::SceneError& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 3;
  } catch (const engine::RenderError& e) {
    std::cerr << "sightline: cannot draw: " << e.what() << '\n';
    return 4;
  } catch (const std::exception& e) {
    std::cerr << "sightline: " << e.what() << '\n';
    return 2;
  }
  engine::Engine& e = session.runtime->engine();
  const std::uint64_t digest = sceneDigest(prepared.definition);
  if (session.replay() && hex16(digest) != session.replay()->start.sceneDigest) {
    std::cerr << "sightline: --replay " << session.replayFile << ": the start scene \"" << scene
              << "\" is not the one recorded: its files changed since (digest " << hex16(digest)
              << ", recorded " << session.replay()->start.sceneDigest << ")\n";
    return 2;
  }
  if (options.recordFile) {
    if (const std::string problem = recordFileProblem(*options.recordFile, options, session.dataDir);
        !problem.empty()) {
      std::cerr << "sightline: --record " << options.recordFile->string() << ": " << problem
                << "; a recording would write over it\n";
      return 2;
    }
    try {
      // Opened before the store, so a recording that cannot be written ends the run with the
      // player's progress untouched. recordFileProblem must come first, because opening already
      // empties the file.
      session.recorder = std::make_unique<PlayRecorder>(*options.recordFile, e.log());
    } catch (const std::exception& err) {
      std::cerr << "sightline: --record " << err.what() << '\n';
      return 2;
    }
  }

  auto& input = engine::Input::of(e);
  session.runtime->openStore();
  auto& store = e.service<engine::ProgressStore>();
  if (session.replay()) {
    // The recorded size and touch-only flag replace those the device profile gave above, since the
    // recorded run may have had other values than its profile's.
    const RecordingStart& start = session.replay()->start;
    writePrefs(store, start.store);
    engine::Screen::of(e).setPixelSize(start.screenWidth, start.screenHeight);
    input.setTouchOnly(start.touchOnly);
  } else {
    writePrefs(store, run.prefs);
  }
  // A replay of a window's play needs this even when it runs without a window: the recorded
  // touches closed ads then and must do so again.
  if (display == Display::Window || (session.replay() && session.replay()->start.window))
    session.closeAds = closeAdsByTouch(e);
  // A window always keeps its last play, and the one before (a crash's) until the next start.
  // A second copy on the same data directory plays read-only; its play must not take the place of
  // the first copy's.
  const auto* sqlite = dynamic_cast<const engine::SqliteStore*>(&store);
  if (keepLastPlay && sqlite && sqlite->otherCopyRunning())
    e.log().info("the last play is not kept: another copy of the game is using the data directory");
  else if (keepLastPlay && !session.recorder && !session.replay()) {
    // The files shift by one at each start: last-play.json becomes previous-play.json, and a new
    // last-play.json is opened. The rename has to come first, as opening would empty the play to
    // be kept.
    const auto last = session.dataDir / kLastPlayFileName;
    std::error_code ec;
    if (std::filesystem::exists(last, ec))
      std::filesystem::rename(last, session.dataDir / kPreviousPlayFileName, ec);
    try {
      session.recorder = std::make_unique<PlayRecorder>(last, e.log());
    } catch (const std::exception& err) {
      // Unlike --record, this recording was not asked for by the user, so failing to open it only
      // logs a warning and the game starts anyway.
      e.log().warning(std::string("the last play is not kept: ") + err.what());
    }
  }
  // Must come after the store and screen are set, because recordingStart reads both, and before
  // activate, so that what the scene writes while starting is not taken for part of the starting
  // store. The tap captures the recorder's own address, not the Session's, so it stays valid when
  // the Session is moved to the caller.
  if (session.recorder) {
    session.recorder->begin(
        recordingStart(run, config, session.runtime->settings(), scene, digest, e, display));
    input.setTap(
        [recorder = session.recorder.get()](const engine::Input::Event& ev) { recorder->queued(ev); });
  }
  engine::SceneManager::of(e).activate(prepared);
  return session;
}

// Does nothing without a script or replay. The platform's events for the frame go in before its
// input events.
void feedFrame(Session& session, std::uint64_t frame) {
  if (!session.script) return;
  engine::Engine& e = session.runtime->engine();
  session.script->feedPlatform(frame, e);
  session.script->feed(frame, engine::Input::of(e));
}

// Frames count from 1, so frame 1 takes dts[0], and a frame of 0 would index before the start.
// Past the end of the recording the caller's dt is used unchanged.
double startFrame(Session& session, std::uint64_t frame, double dt) {
  if (session.replay() && frame <= session.replay()->frames()) {
    // A window's own size would reach the screen while it draws; the play runs with the recorded one.
    const auto [w, h] = session.replay()->screenAt(frame);
    if (auto* screen = engine::Screen::find(session.runtime->engine())) screen->setPixelSize(w, h);
    dt = session.replay()->dts[frame - 1];
  }
  // Comes after the replacement above, so a replay that is itself being recorded stores the frame
  // time it really ran with.
  if (session.recorder) session.recorder->frameStarts(frame, dt, session.runtime->engine());
  return dt;
}

// The checksum walks the whole state, so it is computed only on frames that have a checkpoint; the
// others return 0 at once. With checkpoints at 60 and 120, a play that strays at frame 90 passes
// at 60, fails at 120, and the message names 60 as the last match.
int endFrame(Session& session, std::uint64_t frame) {
  engine::Engine& e = session.runtime->engine();
  if (session.recorder) session.recorder->frameEnded(frame, e);
  if (!session.replay()) return 0;
  const Recording::Checkpoint* checkpoint = session.replay()->checkpointAt(frame);
  if (!checkpoint) return 0;
  const std::uint64_t now = stateChecksum(e);
  if (now != checkpoint->checksum) {
    std::cerr << "sightline: --replay " << session.replayFile << ": the play left its recording by frame "
              << frame << ": the state after it is not the recorded one (checksum " << hex16(now)
              << ", recorded " << hex16(checkpoint->checksum) << "); "
              << (session.lastMatch
                      ? "frame " + std::to_string(session.lastMatch) + " was the last checkpoint that matched"
                      : "no checkpoint before it")
              << '\n';
    return kReplayDiverged;
  }
  session.lastMatch = frame;
  return 0;
}

// Does nothing when the run is not recorded. It closes the recorder but does not free it, because
// the input tap points to it until the Session is destroyed.
void finishSession(Session& session) {
  if (session.recorder) session.recorder->close(session.runtime->engine());
}

// Pass the value startFrame returned, not the measured time; otherwise a replay would advance by
// other steps than its recording.
void tick(Session& session, double realSeconds) {
  session.runtime->engine().step(realSeconds);
}

}  // namespace app

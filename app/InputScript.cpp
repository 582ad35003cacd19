// Input timelines. A "press" is a key down in its frame and up in the next, like a quick tap.
// Recordings list each frame's input in the order it was queued, then the frame's real time ("dt"),
// then, every few frames, a checksum of the state the frame left.
#include "app/InputScript.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonText.h"
#include "engine/core/TextFile.h"
#include "engine/input/Input.h"
#include "engine/platform/NetworkService.h"
#include "engine/platform/Screen.h"
#include "engine/platform/SimulatedNetwork.h"
#include "engine/render/Renderer.h"

namespace app {

namespace {
using Json = nlohmann::json;

// 2 to the power of 53, or 9007199254740992, is the highest frame an event may name; the error
// messages print it.
constexpr std::uint64_t kMaxFrame = std::uint64_t{1} << 53;
// Bounds the screen a recording starts with. Screen events have a limit of their own,
// kMaxScriptedScreenSide.
constexpr int kMaxScreenSide = 100000;
// How a recording opens, byte for byte (PlayRecorder writes it so): what tells a file cut short
// by a crash, which is worth keeping, from any other broken file.
constexpr std::string_view kRecordingOpening = "{\"version\":1,";

// For errors in a recording's "start", which has no event number to quote.
[[noreturn]] void failStart(const std::string& label, const std::string& what) {
  throw InputScriptError(label + ": \"start\": " + what);
}

// The index counts from 0 through the "events" list, with platform events included.
[[noreturn]] void fail(const std::string& label, std::size_t index, const std::string& what) {
  throw InputScriptError(label + ": event " + std::to_string(index) + ": " + what);
}

// Needs an object: the event loop refuses anything else before asking. These events are split off
// first because their keys are unknown to the input event checks.
bool isPlatformEvent(const Json& e) {
  return e.contains("network") || e.contains("screen");
}

// {"frame": N, "network": "offline"}, {"frame": N, "screen": [w, h]} or {"frame": N, "screen":
// "landscape"}: only those keys.
PlatformEvent parsePlatformEvent(const Json& e, const std::string& where, std::size_t i) {
  // With both keys present this picks "network", but the next line refuses that case before the
  // choice matters.
  const char* kind = e.contains("network") ? "network" : "screen";
  if (e.contains("network") && e.contains("screen")) fail(where, i, "give one of \"network\", \"screen\"");
  for (auto it = e.begin(); it != e.end(); ++it)
    if (it.key() != "frame" && it.key() != kind)
      fail(where, i,
           "unknown key \"" + it.key() + "\" (a " + kind + " event holds \"frame\" and \"" + kind + "\")");
  // The order of the tests counts: presence, then type, then value. Reading a missing key of a
  // const json object is not allowed, and get would convert a number of the wrong type.
  if (!e.contains("frame") || !e["frame"].is_number_unsigned() || e["frame"].get<std::uint64_t>() == 0 ||
      e["frame"].get<std::uint64_t>() > kMaxFrame)
    fail(where, i, "\"frame\" must be a whole number from 1 to " + std::to_string(kMaxFrame));
  PlatformEvent ev;
  ev.frame = e["frame"].get<std::uint64_t>();
  const Json& v = e[kind];
  if (e.contains("network")) {
    // The name is checked here while the event's place in the file is still known, and stored as
    // text; applyNetwork turns it into a mode again when the frame comes.
    if (!v.is_string() || !engine::SimulatedNetwork::parseMode(v.get<std::string>()))
      fail(where, i, "\"network\" is \"online\", \"offline\" or \"slow\", got " + engine::shortDump(v));
    ev.kind = PlatformEvent::Kind::Network;
    ev.name = v.get<std::string>();
    return ev;
  }
  // A string can only be an orientation. It is kept as a name because the pixel size it leads to
  // depends on the screen at that frame, which feedPlatform looks up.
  if (v.is_string()) {
    const std::string orientation = v.get<std::string>();
    if (orientation != "portrait" && orientation != "landscape")
      fail(where, i,
           "\"screen\" is [width, height] in pixels, \"portrait\" or \"landscape\", got " +
               engine::shortDump(v));
    ev.kind = PlatformEvent::Kind::Orientation;
    ev.name = orientation;
    return ev;
  }
  // Negative numbers and fractions are not unsigned in the JSON library, so the first test refuses
  // -5 and 10.5 before a value is read.
  const auto side = [](const Json& n) {
    return n.is_number_unsigned() && n.get<std::uint64_t>() >= 1 &&
           n.get<std::uint64_t>() <= static_cast<std::uint64_t>(kMaxScriptedScreenSide);
  };
  // The array's type and length are tested before its elements are read. The limit on each side
  // also keeps the conversion to int below in range.
  if (!v.is_array() || v.size() != 2 || !side(v[0]) || !side(v[1]))
    fail(where, i,
         "\"screen\" is [width, height], whole pixels from 1 to " + std::to_string(kMaxScriptedScreenSide) +
             ", or \"portrait\" or \"landscape\", got " + engine::shortDump(v));
  ev.kind = PlatformEvent::Kind::ScreenSize;
  ev.width = v[0].get<int>();
  ev.height = v[1].get<int>();
  return ev;
}

void applyNetwork(engine::Engine& engine, const std::string& name) {
  auto* network = engine::NetworkService::find(engine);
  const auto mode = engine::SimulatedNetwork::parseMode(name);
  if (!network || !mode) return;
  // A simulated backend is kept and only changes its mode; anything else is replaced by a
  // simulated one that starts in the wanted mode.
  if (auto* simulated = dynamic_cast<engine::SimulatedNetwork*>(&network->backend())) {
    simulated->setMode(*mode);
  } else {
    // A ping under way on the machine's network is never answered now; the game's timeout ends it.
    network->setBackend(std::make_unique<engine::SimulatedNetwork>(*mode));
  }
  // The frame being prepared is not counted yet, hence the + 1.
  engine.log().info("Script: the network is " + name + " from frame " +
                    std::to_string(engine.time().frameCount() + 1));
}

void applyScreenSize(engine::Engine& engine, int width, int height) {
  auto* screen = engine::Screen::find(engine);
  if (!screen) return;
  // With a window the renderer gives the screen the window's size every frame it draws: resize
  // the window, and the screen at once for the frames in between.
  if (auto* renderer = engine.findService<engine::Renderer>()) {
    engine::Window& window = renderer->window();
    // The window is sized in logical units, the event in pixels. A window of 1080 pixels and 540
    // logical units has a scale of 2, so a request for 1200 by 800 pixels sets 600 by 400. The max
    // avoids a division by 0 when the logical width is 0.
    const double scale = static_cast<double>(window.pixelWidth()) / std::max(window.logicalWidth(), 1);
    window.setLogicalSize(static_cast<int>(width / scale), static_cast<int>(height / scale));
  }
  screen->setPixelSize(width, height);
  // Logs what the screen reports after the change, not the numbers asked for.
  engine.log().info("Script: the screen is " + std::to_string(screen->width()) + "x" +
                    std::to_string(screen->height()) + " from frame " +
                    std::to_string(engine.time().frameCount() + 1));
}

// The caller has made sure that "key" is present. A name the engine does not know is an error at
// load time, so a misspelt key cannot go unnoticed during a run.
engine::Key keyOf(const Json& e, const std::string& label, std::size_t i) {
  if (!e["key"].is_string()) fail(label, i, "\"key\" must be a key name such as \"Escape\"");
  const auto key = engine::keyFromName(e["key"].get<std::string>());
  if (!key) fail(label, i, "unknown key \"" + e["key"].get<std::string>() + "\"");
  return *key;
}
// A recording cut short (the game was killed while it wrote) ends inside its events. Its whole
// frames are everything up to the last line that closes a frame (its "dt") or follows one (its
// checksum); the text up to there, with the array and object closed, is the recording they make.
std::optional<std::string> wholeFrames(const std::string& text) {
  // Text with any other opening is not treated as a recording, so a broken handwritten script is
  // reported and not repaired.
  if (text.rfind(kRecordingOpening, 0) != 0) return std::nullopt;
  // Walks back line by line, with `end` just past the line being looked at. If the file stops in
  // the middle of frame 8, its half line and frame 8's finished input lines are skipped, and the
  // line with frame 7's "dt" or checksum becomes the last one kept.
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    std::string_view line(text.data() + from, end - from);
    // Lines may start with the comma that separates them from the event before; it is dropped only
    // for the comparison.
    if (!line.empty() && line.front() == ',') line.remove_prefix(1);
    // The closing brace is required so that a line cut off inside its number, such as one ending
    // in "dt":0.01, is not taken for a whole frame.
    const bool closesFrame = line.rfind("{\"frame\":", 0) == 0 && !line.empty() && line.back() == '}' &&
                             (line.find(",\"dt\":") != std::string_view::npos ||
                              line.find(",\"checksum\":") != std::string_view::npos);
    // Cutting at the end of the line leaves no comma behind it, so the added brackets close the
    // list and the object as valid JSON.
    if (closesFrame) return text.substr(0, end) + "\n]}\n";
    if (start == std::string::npos) break;
    end = start;
  }
  return std::nullopt;
}

// Capital letters are refused too. Exactly 16 digits make 64 bits, so a checksum that passes fits
// the number it is later turned into.
bool isHex16(const Json& v) {
  if (!v.is_string()) return false;
  const auto& s = v.get_ref<const std::string&>();
  return s.size() == 16 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Reads "prefs" and "store", which share one form: {"key": "coins", "int": 5} gives an integer and
// {"key": "volume", "float": 0.5} a float. The order of the list is kept, and `field` only serves
// the messages.
std::vector<PrefValue> storeValues(const Json& list, const std::string& label, const char* field) {
  if (!list.is_array())
    failStart(label, std::string("\"") + field + "\" must be a list of {\"key\", \"int\"|\"float\"}");
  std::vector<PrefValue> out;
  for (const Json& v : list) {
    const bool isInt = v.is_object() && v.contains("int");
    const bool isFloat = v.is_object() && v.contains("float");
    // isInt == isFloat is true when neither or both are present. Together with the size of 2 and
    // the test for "key", this leaves exactly one key and one value.
    if (!v.is_object() || v.size() != 2 || !v.contains("key") || !v["key"].is_string() || isInt == isFloat)
      failStart(label, std::string("\"") + field +
                           "\": expected {\"key\": K, \"int\": I} or {\"key\": K, \"float\": F}, got " +
                           engine::shortDump(v));
    PrefValue p;
    p.key = v["key"].get<std::string>();
    if (isInt) {
      const Json& i = v["int"];
      // An unsigned number above the signed 64-bit range can turn negative when read as int64:
      // 18446744073709551615 becomes -1 and would pass the first two tests. The last one looks at
      // it as unsigned and refuses it.
      if (!i.is_number_integer() || i.get<std::int64_t>() < INT32_MIN || i.get<std::int64_t>() > INT32_MAX ||
          (i.is_number_unsigned() && i.get<std::uint64_t>() > INT32_MAX))
        failStart(label, std::string("\"") + field + "\": \"" + p.key + "\": not a 32-bit integer");
      p.value = static_cast<std::int32_t>(i.get<std::int64_t>());
    } else {
      // "int" and "float" stay apart even for whole numbers: {"float": 3} is stored as a float.
      const Json& f = v["float"];
      // Non-finite floats are kept as their names, which JSON numbers cannot hold.
      if (f.is_string() && (f == "inf" || f == "-inf" || f == "nan")) {
        const std::string& n = f.get_ref<const std::string&>();
        p.value = n == "nan" ? NAN : (n == "inf" ? INFINITY : -INFINITY);
      } else if (engine::fitsFloat(f)) {
        p.value = f.get<float>();
      } else {
        failStart(label, std::string("\"") + field + "\": \"" + p.key + "\": not a float");
      }
    }
    out.push_back(std::move(p));
  }
  return out;
}

// Every key of the list must be there and no other may be. A value that was not set is written as
// null or as an empty string, not left out, so a missing key means a damaged or foreign file.
RecordingStart parseStart(const Json& s, const std::string& label) {
  if (!s.is_object()) throw InputScriptError(label + ": \"start\" must be an object");
  // The list is used both ways, to refuse unknown keys and to demand known ones. A key added here
  // becomes required, so recordings made without it are refused.
  static const char* const kKeys[] = {"scene",          "sceneDigest",  "prefs",       "store",   "device",
                                      "screen",         "window",       "touchOnly",   "network", "adsFill",
                                      "adPacing",       "adSeed",       "randomInput", "dt",      "pingMs",
                                      "adsShowFailure", "analyticsDeps"};
  for (auto it = s.begin(); it != s.end(); ++it)
    if (std::find(std::begin(kKeys), std::end(kKeys), it.key()) == std::end(kKeys))
      failStart(label, "unknown key \"" + it.key() + "\"");
  for (const char* key : kKeys)
    if (!s.contains(key)) failStart(label, std::string("missing \"") + key + "\"");
  RecordingStart start;
  // The three readers below index without asking whether the key exists; the loop above has made
  // sure of that. They must stay after it.
  auto text = [&](const char* key) {
    if (!s[key].is_string()) failStart(label, std::string("\"") + key + "\" must be a string");
    return s[key].get<std::string>();
  };
  auto flag = [&](const char* key) {
    if (!s[key].is_boolean()) failStart(label, std::string("\"") + key + "\" must be true or false");
    return s[key].get<bool>();
  };
  auto number = [&](const char* key, double low, double high) {
    // Written as "not within the range", so a NaN, which fails both comparisons, would be refused
    // as well.
    if (!s[key].is_number() || !(s[key].get<double>() >= low && s[key].get<double>() <= high))
      failStart(label, std::string("\"") + key + "\" must be a number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    return s[key].get<double>();
  };
  start.scene = text("scene");
  start.sceneDigest = text("sceneDigest");
  if (!isHex16(s["sceneDigest"])) failStart(label, "\"sceneDigest\" must be 16 hexadecimal digits");
  start.prefs = storeValues(s["prefs"], label, "prefs");
  start.store = storeValues(s["store"], label, "store");
  start.device = text("device");
  const Json& screen = s["screen"];
  // Each side is checked from 1 to kMaxScreenSide as an unsigned 64-bit number, before the
  // conversion to int below could cut it short.
  if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_unsigned() ||
      !screen[1].is_number_unsigned() || screen[0].get<std::uint64_t>() < 1 ||
      screen[1].get<std::uint64_t>() < 1 || screen[0].get<std::uint64_t>() > kMaxScreenSide ||
      screen[1].get<std::uint64_t>() > kMaxScreenSide)
    failStart(label, "\"screen\" must be [width, height] in pixels");
  start.screenWidth = screen[0].get<int>();
  start.screenHeight = screen[1].get<int>();
  start.window = flag("window");
  start.touchOnly = flag("touchOnly");
  start.network = text("network");
  if (!start.network.empty() && start.network != "online" && start.network != "offline" &&
      start.network != "slow")
    failStart(label, "\"network\" is \"online\", \"offline\", \"slow\" or \"\" (the machine's own)");
  // null means no ping time was set and leaves the field as it was built; 0 is a real time and is
  // stored.
  if (!s["pingMs"].is_null()) {
    if (!s["pingMs"].is_number_unsigned() || s["pingMs"].get<std::uint64_t>() > 3600000)
      failStart(label, "\"pingMs\" must be whole milliseconds or null");
    start.pingMs = s["pingMs"].get<int>();
  }
  start.adsShowFailure = number("adsShowFailure", 0.0, 1.0);
  start.analyticsDeps = text("analyticsDeps");
  start.adsFill = number("adsFill", 0.0, 1.0);
  start.adPacing = number("adPacing", 0.0, 1e9);
  if (!s["adSeed"].is_number_unsigned()) failStart(label, "\"adSeed\" must be a whole number");
  start.adSeed = s["adSeed"].get<std::uint64_t>();
  // As with "pingMs", null and 0 differ: null is a play without random input, 0 is a seed.
  if (!s["randomInput"].is_null()) {
    if (!s["randomInput"].is_number_unsigned()) failStart(label, "\"randomInput\" must be a seed or null");
    start.randomInput = s["randomInput"].get<std::uint64_t>();
  }
  (void)number("dt", 0.0, 1e9);  // the run's --dt; every frame's own is in the events
  return start;
}
}  // namespace

// The binary search needs the checkpoints in rising order of frames. fromDocument ensures this, as
// it takes a checksum only for the frame that has just ended, and only once. A frame without a
// checksum gives null.
const Recording::Checkpoint* Recording::checkpointAt(std::uint64_t frame) const {
  auto it = std::lower_bound(checkpoints.begin(), checkpoints.end(), frame,
                             [](const Checkpoint& c, std::uint64_t f) { return c.frame < f; });
  return it != checkpoints.end() && it->frame == frame ? &*it : nullptr;
}

// The last change at or before the frame counts. With a start of 1080 by 1920 and a change to 1920
// by 1080 listed for frame 10, frame 9 still gives the first size and frame 10 the second.
// Stopping early relies on `screens` being in frame order, which fromDocument checks.
std::pair<int, int> Recording::screenAt(std::uint64_t frame) const {
  std::pair<int, int> size{start.screenWidth, start.screenHeight};
  for (const auto& s : screens) {
    if (s.frame > frame) break;
    size = {s.width, s.height};
  }
  return size;
}

// Valid text goes straight to fromDocument. If the JSON is broken, the text is cut back to its
// whole frames and parsed once more, so a recording that was interrupted can still be played up to
// there.
InputScript InputScript::parse(const std::string& text, const std::string& label) {
  engine::JsonDocument doc;
  bool truncated = false;
  try {
    doc = engine::JsonDocument::parse(text);
  } catch (const engine::JsonError& e) {
    const std::optional<std::string> whole = wholeFrames(text);
    // It opens like a recording, but no frame was finished, so there is nothing to play; that gets
    // its own message.
    if (!whole && text.rfind(kRecordingOpening, 0) == 0)
      throw InputScriptError(e.where(label) + ": the recording stops before its first frame ended (" +
                             e.reason() + ")");
    try {
      // Throwing here leads to the handler just below, so text that is no recording and a cut that
      // still does not parse share one message. It quotes the first error, whose place refers to
      // the file as it is and not to the shortened text.
      if (!whole) throw e;
      doc = engine::JsonDocument::parse(*whole);
      truncated = true;
    } catch (const engine::JsonError&) {
      throw InputScriptError(e.where(label) + ": not valid JSON (" + e.reason() + ")");
    }
  }
  InputScript script = fromDocument(doc, label);
  // recording_ is certain to be set: only text that opens with the "version" key can have been
  // cut, and that key makes fromDocument build a recording.
  if (truncated) script.recording_->truncated = true;
  return script;
}

InputScript InputScript::fromDocument(const engine::JsonDocument& doc, const std::string& label) {
  const Json& root = doc.root();
  // The "version" key alone decides how the file is read. A recording gets stricter rules on order
  // and wider ones on values, which the checks on `rec` below tell apart.
  const bool recording = root.is_object() && root.contains("version");
  InputScript script;
  if (recording) {
    if (!root["version"].is_number_unsigned() || root["version"].get<std::uint64_t>() != 1)
      throw InputScriptError(label + ": \"version\" " + engine::shortDump(root["version"]) +
                             ": this game reads recordings of version 1");
    // Keys that start with an underscore are passed over as notes, here and in scripts. Inside
    // events they are refused like other unknown keys.
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "version" && it.key() != "game" && it.key() != "start" && it.key() != "events" &&
          it.key().rfind('_', 0) != 0)
        throw InputScriptError(label + ": unknown key \"" + it.key() +
                               "\" (a recording holds \"version\", \"game\", \"start\" and \"events\")");
    if (!root.contains("game") || !root["game"].is_string())
      throw InputScriptError(label + ": \"game\" must name the version that recorded it");
    if (!root.contains("start")) throw InputScriptError(label + ": missing \"start\"");
    if (!root.contains("events") || !root["events"].is_array())
      throw InputScriptError(label + ": \"events\" must be a list");
    script.recording_.emplace();
    script.recording_->game = root["game"].get<std::string>();
    script.recording_->start = parseStart(root["start"], label);
  } else {
    if (!root.is_object() || !root.contains("events") || !root["events"].is_array())
      throw InputScriptError(label + ": expected {\"events\": [...]}");
    for (auto it = root.begin(); it != root.end(); ++it)
      if (it.key() != "events" && it.key().rfind('_', 0) != 0)
        throw InputScriptError(label + ": unknown key \"" + it.key() + "\" (a script holds \"events\")");
  }
  // Null for a script. It points into script.recording_, which must not be replaced while the loop
  // runs.
  Recording* rec = recording ? &*script.recording_ : nullptr;
  // In a recording, frame `ended + 1` is the one whose input is being listed.
  std::uint64_t ended = 0;
  // Tells whether the frame that ended last already has its checksum, so that a second one is
  // refused.
  bool checkpointed = false;
  const Json& events = root["events"];
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Json& e = events[i];
    // Errors name the line of the event where the document knows it, and just the file otherwise.
    const std::string where = doc.lineOf(e) ? label + ":" + std::to_string(doc.lineOf(e)) : label;
    if (!e.is_object()) fail(where, i, "expected an object, got " + engine::shortDump(e));
    if (isPlatformEvent(e)) {
      const PlatformEvent platform = parsePlatformEvent(e, where, i);
      // Screen sizes of a recording go into `screens`, where screenAt finds them, and not into
      // platform_, so feedPlatform does not apply them. Network and orientation events are stored
      // in platform_ for both kinds of file.
      if (rec) {
        // In a recording, a change of the screen's size that the window made, for the coming frame.
        if (platform.frame != ended + 1)
          fail(where, i,
               "frame " + std::to_string(platform.frame) + " is out of order: frame " +
                   std::to_string(ended + 1) + " is the one being listed");
        if (platform.kind == PlatformEvent::Kind::ScreenSize) {
          rec->screens.push_back({platform.frame, platform.width, platform.height});
          continue;
        }
      }
      script.platform_.push_back(platform);
      continue;
    }
    // Only the names are checked here; which keys may stand together is settled further down. "dt"
    // and "checksum" are known keys in recordings only.
    for (auto it = e.begin(); it != e.end(); ++it) {
      const std::string& key = it.key();
      const bool common = key == "frame" || key == "axis" || key == "value" || key == "key" ||
                          key == "action" || key == "click" || key == "pointer" || key == "button" ||
                          key == "scroll" || key == "id" || key == "phase" || key == "mouseDelta";
      const bool recorded = key == "dt" || key == "checksum";
      if (!common && !(rec && recorded)) fail(where, i, "unknown key \"" + key + "\"");
    }
    // A press also lifts the key in the next frame, which must still be a frame.
    if (!e.contains("frame") || !e["frame"].is_number_unsigned() || e["frame"].get<std::uint64_t>() == 0 ||
        e["frame"].get<std::uint64_t>() > kMaxFrame)
      fail(where, i, "\"frame\" must be a whole number from 1 to " + std::to_string(kMaxFrame));
    InputEvent ev;
    ev.frame = e["frame"].get<std::uint64_t>();
    // Counts the keys that make an event what it is. {"frame": 3, "axis": "Vertical", "key": "A"}
    // counts 2 and {"frame": 3} counts 0; both are refused. So at most one of the kinds below is
    // handled for each event, except that a pointer may bring its button along.
    int kinds = 0;
    for (const char* kind : {"axis", "key", "click", "pointer", "scroll", "mouseDelta"})
      kinds += e.contains(kind) ? 1 : 0;
    if (rec) {
      for (const char* kind : {"dt", "checksum"}) kinds += e.contains(kind) ? 1 : 0;
      // A button on its own: a recording keeps the pointer's moves apart from its buttons.
      kinds += e.contains("button") && !e.contains("pointer") ? 1 : 0;
    }
    if (kinds != 1)
      fail(where, i,
           rec ? "give exactly one of \"axis\", \"key\", \"click\", \"pointer\", \"button\", \"scroll\", "
                 "\"mouseDelta\", \"screen\", \"network\", \"dt\", \"checksum\""
               : "give exactly one of \"axis\", \"key\", \"click\", \"pointer\", \"scroll\", \"mouseDelta\"");
    // In a script a button needs a pointer position beside it; in a recording it may also stand
    // alone.
    const bool pointerButton = e.contains("button") && (e.contains("pointer") || rec);
    if (e.contains("value") && !e.contains("axis")) fail(where, i, "\"value\" belongs to an axis event");
    if (e.contains("button") && !e.contains("pointer") && !rec)
      fail(where, i, "\"button\" belongs to a pointer event");
    for (const char* key : {"id", "phase"})
      if (e.contains(key) && !e.contains("pointer"))
        fail(where, i, "\"" + std::string(key) + "\" belongs to a pointer event");
    if (e.contains("phase") && e.contains("button"))
      fail(where, i, "a pointer event gives \"button\" with \"action\", or a \"phase\", not both");
    // Tested after pointerButton is known, because "action" has a meaning for keys and for buttons
    // and would be silently ignored elsewhere.
    if (e.contains("action") && !e.contains("key") && !pointerButton)
      fail(where, i, "\"action\" belongs to a key or a pointer button event");
    if (e.contains("action") && !e["action"].is_string())
      fail(where, i, "\"action\" must be a string, got " + engine::shortDump(e["action"]));
    // For frame 1 a recording lists the input with "frame": 1, then its "dt", which raises `ended`
    // to 1, then perhaps a checksum, still for frame 1. The next input must say frame 2. Any gap,
    // repeat or step back is an error, since a replay with misplaced input would be a different
    // play.
    if (rec) {
      // Each frame lists its input, then its time; its checksum, if any, follows.
      const bool closes = e.contains("dt");
      const bool check = e.contains("checksum");
      const std::uint64_t expected = check ? ended : ended + 1;
      if (ev.frame != expected || (check && (ended == 0 || checkpointed)))
        fail(where, i,
             "frame " + std::to_string(ev.frame) + " is out of order: " +
                 (check ? "a checksum follows its frame's \"dt\", once"
                        : "frame " + std::to_string(ended + 1) + " is the one being listed"));
      if (closes) {
        if (!e["dt"].is_number() || !std::isfinite(e["dt"].get<double>()) || e["dt"].get<double>() < 0.0)
          fail(where, i, "\"dt\" must be a frame time in seconds");
        // One time is stored per frame without gaps, so dts[n - 1] belongs to frame n and the
        // length of the list is the number of frames.
        rec->dts.push_back(e["dt"].get<double>());
        ++ended;
        checkpointed = false;
        continue;
      }
      if (check) {
        if (!isHex16(e["checksum"])) fail(where, i, "\"checksum\" must be 16 hexadecimal digits");
        // stoull cannot fail here, as isHex16 has just accepted exactly 16 hexadecimal digits,
        // which fit 64 bits.
        rec->checkpoints.push_back({ev.frame, std::stoull(e["checksum"].get<std::string>(), nullptr, 16)});
        checkpointed = true;
        continue;
      }
    }
    if (e.contains("axis")) {
      if (!e["axis"].is_string()) fail(where, i, "\"axis\" must be an axis name");
      const std::string axis = e["axis"].get<std::string>();
      // A recording holds whatever the devices set; a script only the axes a person scripts.
      if (rec ? axis.empty() : axis != "Horizontal" && axis != "Vertical")
        fail(where, i, "unknown axis \"" + axis + "\" (scripted axes: Horizontal, Vertical)");
      if (!e.contains("value") || !e["value"].is_number())
        fail(where, i, "an axis event needs a numeric \"value\"");
      const double v = e["value"].get<double>();
      // The script's test is written as "not within", so that a NaN would fail it. A recorded
      // value only has to fit a float, as a device may go beyond 1.
      if (rec ? !engine::fitsFloat(e["value"]) : !(v >= -1.0 && v <= 1.0))
        fail(where, i, "axis values run from -1 to 1");
      ev.kind = InputEvent::Kind::Axis;
      ev.name = axis;
      ev.value = static_cast<float>(v);
      script.events_.push_back(ev);
    }
    if (e.contains("key")) {
      ev.key = keyOf(e, where, i);
      // Without an "action" a key is pressed. A press at frame 5 becomes two events, KeyDown at
      // frame 5 and KeyUp at frame 6.
      const std::string action = e.contains("action") ? e["action"].get<std::string>() : "press";
      if (action != "down" && action != "up" && action != "press")
        fail(where, i, "\"action\" is \"press\", \"down\" or \"up\"");
      if (action == "down" || action == "press") {
        ev.kind = InputEvent::Kind::KeyDown;
        script.events_.push_back(ev);
      }
      if (action == "up" || action == "press") {
        ev.kind = InputEvent::Kind::KeyUp;
        // The later frame can put this event behind others that come after it in the file; the
        // sort at the end restores the order.
        if (action == "press") ++ev.frame;
        script.events_.push_back(ev);
      }
    }
    if (e.contains("click")) {
      // An empty path is a mistake in a script but is accepted from a recording, which is played
      // back as it was taken.
      if (!e["click"].is_string() || (!rec && e["click"].get<std::string>().empty()))
        fail(where, i, "\"click\" must be an object path such as \"Canvas/Pause\"");
      ev.kind = InputEvent::Kind::Click;
      ev.name = e["click"].get<std::string>();
      script.events_.push_back(ev);
    }
    if (e.contains("pointer")) {
      const Json& p = e["pointer"];
      if (!p.is_array() || p.size() != 2 || !engine::fitsFloat(p[0]) || !engine::fitsFloat(p[1]))
        fail(where, i, "\"pointer\" must be [x, y] in screen pixels");
      ev.position = {p[0].get<float>(), p[1].get<float>()};
      if (e.contains("id")) {
        const Json& id = e["id"];
        // A recording keeps the ids its backend gave.
        const int most = rec ? INT32_MAX : kMaxPointerId;
        // Compared as an unsigned 64-bit number first, so the conversion to int below stays in
        // range.
        if (!id.is_number_unsigned() || id.get<std::uint64_t>() > static_cast<std::uint64_t>(most))
          fail(where, i,
               "\"id\" is a pointer id, a whole number from 0 (the primary pointer) to " +
                   std::to_string(most) + ", got " + engine::shortDump(id));
        ev.pointer = id.get<int>();
        // The mouse events stored further down carry a button but are queued without a pointer id,
        // so a button on another pointer would lose its owner.
        if (pointerButton && ev.pointer != engine::Input::kPrimaryPointer)
          fail(where, i,
               "mouse buttons belong to the primary pointer (\"id\": 0); other pointers take a \"phase\"");
      }
      if (e.contains("phase")) {
        const Json& phase = e["phase"];
        // A phase that is not a string becomes an empty name, matches none of the choices and ends
        // in the same error as a misspelt one.
        const std::string name = phase.is_string() ? phase.get<std::string>() : "";
        if (name == "began")
          ev.phase = engine::TouchPhase::Began;
        else if (name == "moved")
          ev.phase = engine::TouchPhase::Moved;
        else if (name == "ended")
          ev.phase = engine::TouchPhase::Ended;
        else if (name == "cancelled")
          ev.phase = engine::TouchPhase::Cancelled;
        else
          fail(where, i,
               "\"phase\" is \"began\", \"moved\", \"ended\" or \"cancelled\", got " +
                   engine::shortDump(phase));
      }
      // Without an id or a phase a pointer event moves the primary pointer, as scripts always did.
      ev.kind = e.contains("phase") || ev.pointer != engine::Input::kPrimaryPointer
                    ? InputEvent::Kind::Touch
                    : InputEvent::Kind::Pointer;
      script.events_.push_back(ev);
    }
    // A pointer event with a button stores two events for its frame, first the move above and then
    // the button. The button is thus queued after the pointer has reached its place.
    if (pointerButton) {
      const Json& b = e["button"];
      // The JSON library stores whole numbers from 0 up as unsigned, so an integer that is not
      // unsigned is negative and refused.
      if (!b.is_number_integer() || (b.is_number_unsigned() ? b.get<std::uint64_t>() > 2 : true))
        fail(where, i, "\"button\" is 0, 1 or 2");
      ev.button = b.get<int>();
      const std::string action = e.contains("action") ? e["action"].get<std::string>() : "";
      // Buttons have no "press" as keys do: a click made this way needs a down event and an up
      // event of its own.
      if (action != "down" && action != "up")
        fail(where, i, "a pointer button needs \"action\": \"down\" or \"up\"");
      ev.kind = action == "down" ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
      script.events_.push_back(ev);
    }
    if (e.contains("mouseDelta")) {
      const Json& d = e["mouseDelta"];
      if (!d.is_array() || d.size() != 2 || !engine::fitsFloat(d[0]) || !engine::fitsFloat(d[1]))
        fail(where, i, "\"mouseDelta\" must be [x, y], this frame's \"Mouse X\" and \"Mouse Y\"");
      ev.kind = InputEvent::Kind::MouseDelta;
      // Uses the same field as a pointer's place, but here it holds a movement; feed tells them
      // apart by the kind.
      ev.position = {d[0].get<float>(), d[1].get<float>()};
      script.events_.push_back(ev);
    }
    if (e.contains("scroll")) {
      if (!engine::fitsFloat(e["scroll"])) fail(where, i, "\"scroll\" must be a number");
      ev.kind = InputEvent::Kind::Scroll;
      ev.value = e["scroll"].get<float>();
      script.events_.push_back(ev);
    }
  }
  // Scripts may list events in any order, and a press adds its key up a frame later, while feed
  // and feedPlatform search by frame and need them sorted. The sort must be stable: events of one
  // frame keep the file's order, so a pointer's move stays before its button.
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  std::stable_sort(script.platform_.begin(), script.platform_.end(),
                   [](const PlatformEvent& a, const PlatformEvent& b) { return a.frame < b.frame; });
  return script;
}

InputScript InputScript::read(const std::filesystem::path& file) {
  // The whole path serves as the label, so parse errors name the file as the user gave it. A file
  // that cannot be read is reported as InputScriptError too, so callers have one type to catch.
  try {
    return parse(engine::readTextFile(file, file.string()), file.string());
  } catch (const engine::TextFileError& e) {
    throw InputScriptError(e.what());
  }
}

// Finds the first event of the frame by binary search and queues all that share it. No position is
// remembered between calls: a frame without events does nothing, and asking for the same frame
// twice queues its input twice.
void InputScript::feed(std::uint64_t frame, engine::Input& input) const {
  auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                             [](const InputEvent& e, std::uint64_t f) { return e.frame < f; });
  for (; it != events_.end() && it->frame == frame; ++it) {
    // A new kind of event needs a case here as well as in fromDocument, or it is read and then not
    // queued.
    switch (it->kind) {
      case InputEvent::Kind::Axis: input.queueDeviceAxis(it->name, it->value); break;
      case InputEvent::Kind::KeyDown: input.queueKey(it->key, true); break;
      case InputEvent::Kind::KeyUp: input.queueKey(it->key, false); break;
      case InputEvent::Kind::Click: input.queueClick(it->name); break;
      case InputEvent::Kind::Pointer: input.queuePointer(it->position); break;
      case InputEvent::Kind::MouseDown: input.queueMouseButton(it->button, true); break;
      case InputEvent::Kind::MouseUp: input.queueMouseButton(it->button, false); break;
      case InputEvent::Kind::Scroll: input.queueScroll(it->value); break;
      case InputEvent::Kind::Touch: input.queueTouch(it->pointer, it->phase, it->position); break;
      case InputEvent::Kind::MouseDelta: input.queueMouseDelta(it->position); break;
    }
  }
}

// Works like feed on the separate list of platform events. These are applied to the engine at once
// and not queued, so two changes in the same frame take effect one after the other, in the file's
// order.
void InputScript::feedPlatform(std::uint64_t frame, engine::Engine& engine) const {
  auto it = std::lower_bound(platform_.begin(), platform_.end(), frame,
                             [](const PlatformEvent& e, std::uint64_t f) { return e.frame < f; });
  for (; it != platform_.end() && it->frame == frame; ++it) {
    switch (it->kind) {
      case PlatformEvent::Kind::Network: applyNetwork(engine, it->name); break;
      case PlatformEvent::Kind::ScreenSize: applyScreenSize(engine, it->width, it->height); break;
      case PlatformEvent::Kind::Orientation: {
        // The size is read when the event is due, so earlier screen events are taken into account.
        const engine::Screen* screen = engine::Screen::find(engine);
        if (!screen) break;
        // Sorting the sides first makes the result independent of how the screen is turned now:
        // 1080 by 1920 and 1920 by 1080 both become 1920 by 1080 for "landscape". Asking for the
        // orientation it already has keeps the size.
        const int longSide = std::max(screen->width(), screen->height());
        const int shortSide = std::min(screen->width(), screen->height());
        if (it->name == "landscape") {
          applyScreenSize(engine, longSide, shortSide);
        } else {
          // parsePlatformEvent lets only "portrait" and "landscape" through, so what is left here
          // is portrait.
          applyScreenSize(engine, shortSide, longSide);
        }
        break;
      }
    }
  }
}

}  // namespace app

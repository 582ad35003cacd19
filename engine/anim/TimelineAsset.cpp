// Timeline assets: building from JSON with errors that point at the bad track.
#include "engine/anim/TimelineAsset.h"

#include <algorithm>

#include "engine/core/JsonText.h"
#include "engine/core/TextFile.h"

namespace engine {

namespace {
using Json = nlohmann::json;

// The place a message points at, handed down through the readers so that a failure names its spot:
// for timeline Intro and the track text "track 2, key 0" the message opens "timeline 'Intro',
// track 2, key 0: ". An empty track text leaves that part out. The timeline name is held by
// reference, so a Where must not outlive that string. fail() does not return, and the readers
// count on it: code after a check uses the value as if the check held.
struct Where {
  const std::string& timeline;
  std::string track;
  [[noreturn]] void fail(const std::string& what) const {
    throw TimelineError("timeline '" + timeline + "'" + (track.empty() ? "" : ", " + track) + ": " + what);
  }
};

// Tests for the key before reading it, because indexing a const nlohmann object with a missing key
// is undefined behaviour.
double number(const Json& v, const char* key, const Where& w) {
  if (!v.contains(key)) w.fail(std::string("missing \"") + key + "\"");
  if (!v[key].is_number()) w.fail(std::string("\"") + key + "\" must be a number, not " + shortDump(v[key]));
  return v[key].get<double>();
}

// An empty string passes; only a missing key or another type is refused.
std::string text(const Json& v, const char* key, const Where& w) {
  if (!v.contains(key) || !v[key].is_string()) w.fail(std::string("missing \"") + key + "\" (a string)");
  return v[key].get<std::string>();
}

// Does not test that the key is there: readTransform calls this only for channels it has found in
// the key. The size is tested before the elements, so a[2] is not reached on a shorter array.
Vec3 vec3(const Json& v, const char* key, const Where& w) {
  const Json& a = v[key];
  if (!a.is_array() || a.size() != 3 || !fitsFloat(a[0]) || !fitsFloat(a[1]) || !fitsFloat(a[2]))
    w.fail(std::string("\"") + key + "\" must be [x, y, z] of float-sized numbers, not " + shortDump(a));
  return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

// The JSON value's own type picks the argument's type: 2 becomes an int, 2.0 a float. That matters
// when a player binds the call, as the operation has to accept the type. Null, arrays and objects
// fall through to the failure at the end.
Arg argOf(const Json& v, const Where& w) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number_integer()) {
    // The range is tested at 64 bits, before get<int>() could narrow the value without notice: an
    // unsigned 2147483648 is refused, while -2147483648 still passes.
    const bool fits = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 0x7fffffffu
                                             : v.get<std::int64_t>() >= -0x7fffffffLL - 1;
    if (!fits) w.fail("a call's \"arg\" does not fit a 32-bit integer: " + shortDump(v));
    return v.get<int>();
  }
  if (v.is_number()) {
    if (!fitsFloat(v)) w.fail("a call's \"arg\" is beyond the range of a float: " + shortDump(v));
    return v.get<float>();
  }
  if (v.is_string()) return v.get<std::string>();
  w.fail("a call's \"arg\" must be a bool, number or string, not " + shortDump(v));
}

// Refusing unknown keys turns a misspelt optional key into an error; a call with "agr" would
// otherwise run with a default argument unnoticed.
void checkKeys(const Json& v, std::initializer_list<const char*> allowed, const Where& w) {
  for (const auto& item : v.items()) {
    const std::string& key = item.key();
    if (std::none_of(allowed.begin(), allowed.end(), [&key](const char* a) { return key == a; }))
      w.fail("unknown key \"" + key + "\"");
  }
}

TimelineActivationTrack readActivation(const Json& t, const Where& w) {
  checkKeys(t, {"type", "target", "clips"}, w);
  TimelineActivationTrack track;
  track.target = text(t, "target", w);
  if (!t.contains("clips") || !t["clips"].is_array()) w.fail("missing \"clips\" ([[start, end], ...])");
  for (const Json& c : t["clips"]) {
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number())
      w.fail("a clip must be [start, end], not " + shortDump(c));
    const double start = c[0].get<double>(), end = c[1].get<double>();
    // Equal ends pass, though under the [start, end) rule such a clip never switches the object
    // on. Clips stay in file order and may overlap, since the player asks only whether some clip
    // holds the time.
    if (end < start) w.fail("clip " + shortDump(c) + " ends before it starts");
    track.clips.push_back({start, end});
  }
  return track;
}

TimelineTransformTrack readTransform(const Json& t, const Where& w) {
  checkKeys(t, {"type", "target", "keys"}, w);
  TimelineTransformTrack track;
  track.target = text(t, "target", w);
  if (!t.contains("keys") || !t["keys"].is_array() || t["keys"].empty())
    w.fail("missing \"keys\" (a non-empty array)");
  // The first key settles which channels the track animates, and the loop holds the others to it.
  // A first entry that is not an object sets no channel here and is then reported by the loop as
  // key 0.
  const Json& first = t["keys"][0];
  track.animatesPosition = first.is_object() && first.contains("position");
  track.animatesRotation = first.is_object() && first.contains("rotation");
  track.animatesScale = first.is_object() && first.contains("scale");
  for (std::size_t i = 0; i < t["keys"].size(); ++i) {
    const Json& k = t["keys"][i];
    const Where kw{w.timeline, w.track + ", key " + std::to_string(i)};
    if (!k.is_object()) kw.fail("a key must be an object");
    checkKeys(k, {"time", "position", "rotation", "scale"}, kw);
    // Every key carries the same channels, so interpolation never mixes a value with a default.
    if (k.contains("position") != track.animatesPosition ||
        k.contains("rotation") != track.animatesRotation || k.contains("scale") != track.animatesScale)
      kw.fail("every key of a track must give the same of position, rotation and scale as the first");
    if (!track.animatesPosition && !track.animatesRotation && !track.animatesScale)
      kw.fail("a key needs a position, rotation or scale");
    TimelineTransformTrack::Key key;
    // Times may come in any order; addTransform sorts the keys when the track is stored.
    key.time = number(k, "time", kw);
    if (track.animatesPosition) key.position = vec3(k, "position", kw);
    // The angles become a quaternion at load, so playback turns the shorter way between two keys.
    // A full turn needs keys in between, as its two ends are the same orientation.
    if (track.animatesRotation) key.rotation = quatFromEuler(vec3(k, "rotation", kw));
    if (track.animatesScale) key.scale = vec3(k, "scale", kw);
    track.keys.push_back(key);
  }
  return track;
}

TimelineSignal readSignal(const Json& t, const Where& w) {
  checkKeys(t, {"type", "time", "calls"}, w);
  TimelineSignal signal;
  signal.time = number(t, "time", w);
  if (!t.contains("calls") || !t["calls"].is_array()) w.fail("missing \"calls\" (an array)");
  for (std::size_t i = 0; i < t["calls"].size(); ++i) {
    const Json& c = t["calls"][i];
    const Where cw{w.timeline, w.track + ", call " + std::to_string(i)};
    if (!c.is_object()) cw.fail("a call must be an object");
    checkKeys(c, {"target", "component", "op", "arg"}, cw);
    TimelineSignal::Call call;
    call.target = text(c, "target", cw);
    call.component = text(c, "component", cw);
    call.op = text(c, "op", cw);
    // Without an "arg" the call keeps a default-constructed Arg.
    if (c.contains("arg")) call.arg = argOf(c["arg"], cw);
    signal.calls.push_back(std::move(call));
  }
  return signal;
}
}  // namespace

// The player finds its place among the keys by binary search, so they must be sorted before the
// track is stored. The stable sort keeps keys of equal time in the given order, which allows a
// jump: with two keys at 1.0 the pose moves towards the first and carries on from the second.
void TimelineAsset::addTransform(TimelineTransformTrack track) {
  std::stable_sort(track.keys.begin(), track.keys.end(),
                   [](const auto& a, const auto& b) { return a.time < b.time; });
  transforms.push_back(std::move(track));
}

// The new signal goes after those of the same time, so equal times run in the order added: into
// times 1, 2, 2, 3 another 2 is inserted at index 3.
void TimelineAsset::addSignal(TimelineSignal signal) {
  auto at = std::upper_bound(signals.begin(), signals.end(), signal.time,
                             [](double t, const TimelineSignal& s) { return t < s.time; });
  signals.insert(at, std::move(signal));
}

std::shared_ptr<TimelineAsset> TimelineAsset::fromJson(const std::string& name, const Json& json) {
  const Where top{name, ""};
  if (!json.is_object()) top.fail("must be an object with \"duration\" and \"tracks\"");
  checkKeys(json, {"duration", "tracks"}, top);
  auto asset = std::make_shared<TimelineAsset>(name, number(json, "duration", top));
  if (asset->duration < 0.0) top.fail("\"duration\" must not be negative");
  // Tracks are optional: without them the timeline only lasts for its duration.
  if (!json.contains("tracks")) return asset;
  if (!json["tracks"].is_array()) top.fail("\"tracks\" must be an array");
  for (std::size_t i = 0; i < json["tracks"].size(); ++i) {
    const Json& t = json["tracks"][i];
    const Where w{name, "track " + std::to_string(i)};
    if (!t.is_object()) w.fail("a track must be an object");
    const std::string type = text(t, "type", w);
    if (type == "activation") {
      asset->addActivation(readActivation(t, w));
    } else if (type == "transform") {
      asset->addTransform(readTransform(t, w));
    } else if (type == "signal") {
      // Sorted once below: inserting each in order would be quadratic in a long timeline.
      asset->signals.push_back(readSignal(t, w));
    } else {
      w.fail("unknown track type \"" + type + "\" (activation, transform or signal)");
    }
  }
  // Stable, so signals of the same time run in file order, as they would had each gone through
  // addSignal.
  std::stable_sort(asset->signals.begin(), asset->signals.end(),
                   [](const TimelineSignal& a, const TimelineSignal& b) { return a.time < b.time; });
  return asset;
}

std::shared_ptr<TimelineAsset> TimelineAsset::parse(const std::string& text, const std::string& name,
                                                    const std::string& label) {
  JsonDocument doc;
  try {
    doc = JsonDocument::parse(text);
  } catch (const JsonError& e) {
    throw TimelineError("timeline file " + e.where(label) + ": not valid JSON (" + e.reason() + ")");
  }
  try {
    return fromJson(name, doc.root());
  } catch (const TimelineError& e) {
    // Thrown anew to put the label in front, since the inner message knows only the timeline and
    // the track.
    throw TimelineError(label + ": " + e.what());
  } catch (const nlohmann::json::exception& e) {
    // Every value is type-checked before use; this is the last guard, and it still says where.
    throw TimelineError(label + ": " + plainJsonMessage(e));
  }
}

// Failures to read are turned into TimelineError, the type parse() throws as well. For
// "cuts/intro.json" the timeline is named "intro", while messages carry the whole path.
std::shared_ptr<TimelineAsset> TimelineAsset::readFile(const std::filesystem::path& file) {
  std::string text;
  try {
    text = readTextFile(file, file.string());
  } catch (const TextFileError& e) {
    throw TimelineError("timeline file " + std::string(e.what()));
  }
  return parse(text, file.stem().string(), file.string());
}

}  // namespace engine

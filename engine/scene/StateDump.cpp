// Writes the state dump; floats go through the field codec's rounding so dumps stay stable.
#include "engine/scene/StateDump.h"

#include "engine/core/Engine.h"

namespace engine {

namespace {
// Collects engine state into one JSON tree and turns it into text, with separate helpers that
// check and escape UTF-8. Each object is appended to a single flat array before its children, so
// the nesting shows only in the paths and in the order. nlohmann::json keeps object keys sorted,
// so the order in which keys are set here does not affect the output.
void dumpObject(const SceneObject& o, const DumpOptions& options, nlohmann::json& out) {
  nlohmann::json j;
  j["path"] = o.path();
  j["scene"] = o.scene().name();
  j["tag"] = o.tag();
  j["layer"] = o.layer();
  j["activeSelf"] = o.activeSelf();
  j["activeInHierarchy"] = o.activeInHierarchy();
  j["position"] = FieldCodec<Vec3>::write(o.transform().position());
  j["rotation"] = FieldCodec<Vec3>::write(o.transform().eulerAngles());
  j["scale"] = FieldCodec<Vec3>::write(o.transform().lossyScale());
  nlohmann::json comps = nlohmann::json::array();
  for (const auto& c : o.components()) {
    nlohmann::json cj;
    cj["type"] = c->type().name;
    cj["enabled"] = c->enabled();
    nlohmann::json fields = nlohmann::json::object();
    for (const auto& f : c->type().fields) fields[f.name] = f.write(*c);
    cj["fields"] = std::move(fields);
    // The key is left out altogether for types without a dumpState hook, so its absence differs
    // from an empty state.
    if (c->type().dumpState) cj["state"] = c->type().dumpState(*c, options);
    comps.push_back(std::move(cj));
  }
  j["components"] = std::move(comps);
  out.push_back(std::move(j));
  for (const auto& child : o.children()) dumpObject(*child, options, out);
}
}  // namespace

nlohmann::json dumpState(Engine& engine, const DumpOptions& options) {
  nlohmann::json root;
  root["frame"] = engine.time().frameCount();
  root["time"] = detail::writeFloat(engine.time().time());
  root["timeScale"] = detail::writeFloat(static_cast<double>(engine.time().timeScale()));
  root["scene"] = engine.activeScene().name();
  nlohmann::json objects = nlohmann::json::array();
  std::vector<Scene*> order{&engine.activeScene()};
  // The active and persistent scenes are skipped here because they have their own places at the
  // two ends of the order; without the test they would be dumped twice.
  for (Scene* s : engine.loadedScenes())
    if (s != &engine.activeScene() && s != &engine.persistentScene()) order.push_back(s);
  order.push_back(&engine.persistentScene());
  for (Scene* s : order)
    for (const auto& r : s->roots()) dumpObject(*r, options, objects);
  root["objects"] = std::move(objects);
  return root;
}

std::string dumpStateText(Engine& engine, const DumpOptions& options) {
  return dumpText(dumpState(engine, options));
}

namespace {
// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when its first byte starts none.
std::size_t utf8SequenceLength(std::string_view text) {
  // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
  // tests below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // These limits apply to the second byte only. E0 9F 80 is refused because E0 raises the lower
  // limit to A0; later bytes may use the full 80 to BF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below: a sequence cut off by the end of the text, such as E2 82,
  // would be read out of bounds.
  if (text.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}
}  // namespace

bool isValidUtf8(std::string_view text) {
  // The loop condition also keeps the helper's precondition, since it reads the first byte
  // unchecked. Empty text counts as valid.
  while (!text.empty()) {
    const std::size_t length = utf8SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::string escapeInvalidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (const std::size_t length = utf8SequenceLength(text); length != 0) {
      out.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    // Only one byte is consumed before trying again, so good text right after a bad byte is kept:
    // E2 followed by "A" gives "\xE2A". A surrogate such as ED A0 80 comes out as three escapes.
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(text.front());
    out += "\\x";
    out += kHex[b >> 4];
    out += kHex[b & 0xf];
    text.remove_prefix(1);
  }
  return out;
}

std::string dumpText(const nlohmann::json& dump) {
  return dump.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace engine

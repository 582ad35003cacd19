// Input timelines. A "press" is a key down in its frame and up in the next, like a quick tap.
#include "app/InputScript.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/input/Input.h"

namespace app {

namespace {
using Json = nlohmann::json;

[[noreturn]] void fail(const std::string& label, std::size_t index, const std::string& what) {
  throw InputScriptError(label + ": event " + std::to_string(index) + ": " + what);
}

engine::Key keyOf(const Json& e, const std::string& label, std::size_t i) {
  if (!e["key"].is_string()) fail(label, i, "\"key\" must be a key name such as \"Escape\"");
  const auto key = engine::keyFromName(e["key"].get<std::string>());
  if (!key) fail(label, i, "unknown key \"" + e["key"].get<std::string>() + "\"");
  return *key;
}
}  // namespace

InputScript InputScript::parse(const std::string& text, const std::string& label) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw InputScriptError(label + ": not valid JSON (" + e.what() + ")");
  }
  if (!root.is_object() || !root.contains("events") || !root["events"].is_array())
    throw InputScriptError(label + ": expected {\"events\": [...]}");
  InputScript script;
  const Json& events = root["events"];
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Json& e = events[i];
    if (!e.is_object()) fail(label, i, "expected an object");
    if (!e.contains("frame") || !e["frame"].is_number_unsigned() || e["frame"].get<std::uint64_t>() == 0)
      fail(label, i, "\"frame\" must be a whole number from 1");
    InputEvent ev;
    ev.frame = e["frame"].get<std::uint64_t>();
    int kinds = 0;
    if (e.contains("axis")) {
      ++kinds;
      if (!e["axis"].is_string()) fail(label, i, "\"axis\" must be an axis name");
      if (!e.contains("value") || !e["value"].is_number())
        fail(label, i, "an axis event needs a numeric \"value\"");
      const float v = e["value"].get<float>();
      if (v < -1.0f || v > 1.0f) fail(label, i, "axis values run from -1 to 1");
      ev.kind = InputEvent::Kind::Axis;
      ev.name = e["axis"].get<std::string>();
      ev.value = v;
      script.events_.push_back(ev);
    }
    if (e.contains("key")) {
      ++kinds;
      ev.key = keyOf(e, label, i);
      const std::string action =
          e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "press";
      if (action == "down" || action == "press") {
        ev.kind = InputEvent::Kind::KeyDown;
        script.events_.push_back(ev);
      }
      if (action == "up" || action == "press") {
        ev.kind = InputEvent::Kind::KeyUp;
        if (action == "press") ++ev.frame;
        script.events_.push_back(ev);
      }
      if (action != "down" && action != "up" && action != "press")
        fail(label, i, "\"action\" is \"press\", \"down\" or \"up\"");
    }
    if (e.contains("click")) {
      ++kinds;
      if (!e["click"].is_string() || e["click"].get<std::string>().empty())
        fail(label, i, "\"click\" must be an object path such as \"Canvas/Pause\"");
      ev.kind = InputEvent::Kind::Click;
      ev.name = e["click"].get<std::string>();
      script.events_.push_back(ev);
    }
    if (e.contains("pointer")) {
      ++kinds;
      const Json& p = e["pointer"];
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
        fail(label, i, "\"pointer\" must be [x, y] in screen pixels");
      ev.kind = InputEvent::Kind::Pointer;
      ev.position = {p[0].get<float>(), p[1].get<float>()};
      script.events_.push_back(ev);
      if (e.contains("button")) {
        if (!e["button"].is_number_integer() || e["button"].get<int>() < 0 || e["button"].get<int>() > 2)
          fail(label, i, "\"button\" is 0, 1 or 2");
        ev.button = e["button"].get<int>();
        const std::string action =
            e.contains("action") && e["action"].is_string() ? e["action"].get<std::string>() : "";
        if (action != "down" && action != "up")
          fail(label, i, "a pointer button needs \"action\": \"down\" or \"up\"");
        ev.kind = action == "down" ? InputEvent::Kind::MouseDown : InputEvent::Kind::MouseUp;
        script.events_.push_back(ev);
      }
    }
    if (e.contains("scroll")) {
      ++kinds;
      if (!e["scroll"].is_number()) fail(label, i, "\"scroll\" must be a number");
      ev.kind = InputEvent::Kind::Scroll;
      ev.value = e["scroll"].get<float>();
      script.events_.push_back(ev);
    }
    if (kinds != 1)
      fail(label, i, "give exactly one of \"axis\", \"key\", \"click\", \"pointer\", \"scroll\"");
    for (const auto& [key, value] : e.items())
      if (key != "frame" && key != "axis" && key != "value" && key != "key" && key != "action" &&
          key != "click" && key != "pointer" && key != "button" && key != "scroll")
        fail(label, i, "unknown key \"" + key + "\"");
  }
  std::stable_sort(script.events_.begin(), script.events_.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
  return script;
}

InputScript InputScript::read(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw InputScriptError(file.string() + ": cannot open the file");
  std::ostringstream ss;
  ss << in.rdbuf();
  return parse(ss.str(), file.string());
}

void InputScript::feed(std::uint64_t frame, engine::Input& input) const {
  auto it = std::lower_bound(events_.begin(), events_.end(), frame,
                             [](const InputEvent& e, std::uint64_t f) { return e.frame < f; });
  for (; it != events_.end() && it->frame == frame; ++it) {
    switch (it->kind) {
      case InputEvent::Kind::Axis: input.queueDeviceAxis(it->name, it->value); break;
      case InputEvent::Kind::KeyDown: input.queueKey(it->key, true); break;
      case InputEvent::Kind::KeyUp: input.queueKey(it->key, false); break;
      case InputEvent::Kind::Click: input.queueClick(it->name); break;
      case InputEvent::Kind::Pointer: input.queuePointer(it->position); break;
      case InputEvent::Kind::MouseDown: input.queueMouseButton(it->button, true); break;
      case InputEvent::Kind::MouseUp: input.queueMouseButton(it->button, false); break;
      case InputEvent::Kind::Scroll: input.queueScroll(it->value); break;
    }
  }
}

}  // namespace app

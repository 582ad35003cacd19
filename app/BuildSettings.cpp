// Build settings reading; every key is optional, every present key must be a string except the
// pacing, a number of seconds.
#include "app/BuildSettings.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/core/JsonText.h"
#include "engine/core/ShortText.h"
#include "engine/core/TextFile.h"

namespace app {

namespace {
// Settings errors quote the file's keys, shortened: a key may be kilobytes long.
[[noreturn]] void refuse(const std::string& message) {
  throw std::runtime_error(engine::shortText(message));
}
}  // namespace

BuildSettings BuildSettings::parse(const std::string& text, const std::string& label) {
  BuildSettings s;
  engine::JsonDocument doc;
  // Syntax errors leave through refuse like the errors below, so a caller of parse sees
  // std::runtime_error for both.
  try {
    doc = engine::JsonDocument::parse(text);
  } catch (const engine::JsonError& e) {
    refuse(e.where(label) + ": not valid JSON (" + e.reason() + ")");
  }
  const nlohmann::json& j = doc.root();
  if (!j.is_object()) refuse(label + ": expected one JSON object");
  // The map points at the members of s, so the loop can store a value by its key name. A new text
  // setting needs a member and a line here.
  const std::map<std::string, std::string*> keys = {{"startScene", &s.startScene},
                                                    {"adAppKey", &s.adAppKey},
                                                    {"privacyPolicyUrl", &s.privacyPolicyUrl},
                                                    {"developerPageUrl", &s.developerPageUrl},
                                                    {"storePageUrl", &s.storePageUrl},
                                                    {"pingHost", &s.pingHost}};
  for (auto item = j.begin(); item != j.end(); ++item) {
    const std::string& key = item.key();
    if (key == "interstitialPacing") {
      const nlohmann::json& value = *item;
      // The type is tested first because get<double> throws on a value that is not a number. 0
      // passes, -1 is refused.
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0)
        refuse(label + ": \"interstitialPacing\" must be a number of seconds, 0 or more");
      s.interstitialPacing = value.get<double>();
      continue;
    }
    // Pacing has been handled above as the one number; what is left must be a text setting or a
    // key starting with an underscore.
    auto it = keys.find(key);
    if (it == keys.end()) {
      if (!key.empty() && key[0] == '_') continue;  // "_comment" and friends
      refuse(label + ": unknown setting \"" + key + "\"");
    }
    if (!item->is_string())
      refuse(label + ": \"" + key + "\" must be a string, got " + engine::shortDump(*item));
    *it->second = item->get<std::string>();
  }
  return s;
}

BuildSettings BuildSettings::read(const std::filesystem::path& file) {
  const std::string label = file.filename().string();
  std::error_code ec;
  // symlink_status looks at the link itself, so a link whose target is gone is not taken for a
  // missing file: it reaches the reader instead of quietly giving the defaults.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return {};
  try {
    return parse(engine::readTextFile(file, label), label);
  } catch (const engine::TextFileError& e) {
    // Passed on as the same type of error that parse throws.
    throw std::runtime_error(e.what());
  }
}

}  // namespace app

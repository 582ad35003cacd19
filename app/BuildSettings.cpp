// Build settings reading; every key is optional, every present key must be a string except the
// pacing, a number of seconds.
#include "app/BuildSettings.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace app {

BuildSettings BuildSettings::read(const std::filesystem::path& file) {
  BuildSettings s;
  std::ifstream in(file);
  if (!in) return s;
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw std::runtime_error(file.filename().string() + ": not valid JSON (" + e.what() + ")");
  }
  if (!j.is_object()) throw std::runtime_error(file.filename().string() + ": expected one JSON object");
  const std::map<std::string, std::string*> keys = {{"startScene", &s.startScene},
                                                    {"adAppKey", &s.adAppKey},
                                                    {"privacyPolicyUrl", &s.privacyPolicyUrl},
                                                    {"developerPageUrl", &s.developerPageUrl},
                                                    {"storePageUrl", &s.storePageUrl},
                                                    {"pingHost", &s.pingHost}};
  for (const auto& [key, value] : j.items()) {
    if (key == "interstitialPacing") {
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < 0.0)
        throw std::runtime_error(file.filename().string() +
                                 ": \"interstitialPacing\" must be a number of seconds, 0 or more");
      s.interstitialPacing = value.get<double>();
      continue;
    }
    auto it = keys.find(key);
    if (it == keys.end()) {
      if (!key.empty() && key[0] == '_') continue;  // "_comment" and friends
      throw std::runtime_error(file.filename().string() + ": unknown setting \"" + key + "\"");
    }
    if (!value.is_string())
      throw std::runtime_error(file.filename().string() + ": \"" + key + "\" must be a string");
    *it->second = value.get<std::string>();
  }
  return s;
}

}  // namespace app

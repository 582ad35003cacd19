// The build settings file (assets/settings.json): the start scene, the ad client's app key and
// interstitial pacing, the external page addresses and the host the connectivity test pings.
// Nothing here is compiled in; a missing file gives the documented defaults.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace engine {
class Log;
}

namespace app {

struct BuildSettings {
  std::string startScene = "0";
  std::string adAppKey;
  std::string privacyPolicyUrl;
  std::string developerPageUrl;
  std::string storePageUrl;
  std::string pingHost = "127.0.0.1";
  // Least real time, in seconds, between two interstitials on screen (a number, not a string);
  // a show asked for sooner is answered as capped. 0: every request may show.
  double interstitialPacing = 60.0;

  // Parses the settings text; unknown keys, wrong types, duplicate keys and a negative pacing
  // are errors (std::runtime_error naming `label` and the key).
  static BuildSettings parse(const std::string& text, const std::string& label);
  // Reads the file; a missing file gives the defaults, anything else that is not a readable
  // regular file is an error naming it.
  static BuildSettings read(const std::filesystem::path& file);
};

}  // namespace app

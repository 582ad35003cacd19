// The settings file: its defaults, the interstitial pacing, and what a bad one says.
#include "app/BuildSettings.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace app {
namespace {

// Gives JSON text to parse and real paths to read, then checks the values or the text of the
// std::runtime_error. Where a refusal is expected, ADD_FAILURE follows the call, so silent
// acceptance fails too. A missing file is no error and yields the defaults, and "_comment" passes
// although other unknown keys are refused.
TEST(BuildSettings, ReadsItsKeysAndKeepsTheDefaultsOfTheRest) {
  const auto s =
      BuildSettings::parse(R"({"startScene": "2", "_comment": 1, "pingHost": "10.0.0.1"})", "s.json");
  EXPECT_EQ(s.startScene, "2");
  EXPECT_EQ(s.pingHost, "10.0.0.1");
  EXPECT_EQ(s.adAppKey, "");
  EXPECT_EQ(BuildSettings::read("/no/such/settings.json").startScene, "0");
}

TEST(BuildSettings, BadTextIsRefusedNamingTheFile) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"startScene": "1", "startScene": "2"})", "settings.json:1:"},
      {R"({"startScene": "1", "x": 1e400})", "number overflow"},
      {R"({"startScene": 1})", "\"startScene\" must be a string, got 1"},
      {R"({"startscene": "1"})", "unknown setting \"startscene\""},
      {"[]", "expected one JSON object"},
  };
  for (const auto& c : cases) {
    try {
      (void)BuildSettings::parse(c.text, "settings.json");
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      // rfind from position 0 can match only at the start, so 0 means the message begins with the
      // file name.
      EXPECT_EQ(std::string(e.what()).rfind("settings.json", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BuildSettings, ADirectoryInPlaceOfTheFileIsNamed) {
  // Once "basic_filebuf::underflow error reading the file: Is a directory", with no file name.
  const auto dir =
      std::filesystem::temp_directory_path() / ("sightline-settings-" + std::to_string(::getpid()));
  // The directory itself carries the settings file's name, so opening that path meets a directory.
  std::filesystem::create_directories(dir / "settings.json");
  try {
    (void)BuildSettings::read(dir / "settings.json");
    ADD_FAILURE() << "read a directory";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "settings.json: is a directory, not a file");
  }
  // Reached after failed checks too, since EXPECT and ADD_FAILURE do not end the test.
  std::filesystem::remove_all(dir);
}

TEST(BuildSettings, PacingIsANumberOfSecondsWithADefaultOfAMinute) {
  EXPECT_DOUBLE_EQ(BuildSettings::parse(R"({"startScene": "1"})", "s.json").interstitialPacing, 60.0);
  EXPECT_DOUBLE_EQ(BuildSettings::parse(R"({"interstitialPacing": 15.5})", "s.json").interstitialPacing,
                   15.5);
  // Zero is a value of its own and must not fall back to 60.
  EXPECT_DOUBLE_EQ(BuildSettings::parse(R"({"interstitialPacing": 0})", "s.json").interstitialPacing, 0.0);
  // Ties the shipped settings to a minute; changing the pacing there means changing this line.
  EXPECT_DOUBLE_EQ(BuildSettings::read(std::filesystem::path(SIGHTLINE_SOURCE_DIR) / "assets/settings.json")
                       .interstitialPacing,
                   60.0);
  // A quoted number, a negative one and null are all refused; null does not count as a key left
  // out.
  for (const std::string bad : {R"({"interstitialPacing": "60"})", R"({"interstitialPacing": -1})",
                                R"({"interstitialPacing": null})"}) {
    try {
      (void)BuildSettings::parse(bad, "s.json");
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("interstitialPacing"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace app

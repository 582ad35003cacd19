// The settings file: its defaults, and what a bad one says.
#include "app/BuildSettings.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <unistd.h>

namespace app {
namespace {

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
      EXPECT_EQ(std::string(e.what()).rfind("settings.json", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(BuildSettings, ADirectoryInPlaceOfTheFileIsNamed) {
  // Once "basic_filebuf::underflow error reading the file: Is a directory", with no file name.
  const auto dir =
      std::filesystem::temp_directory_path() / ("sightline-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "settings.json");
  try {
    (void)BuildSettings::read(dir / "settings.json");
    ADD_FAILURE() << "read a directory";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "settings.json: is a directory, not a file");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace app

// The build settings file: the interstitial pacing is a number of seconds (60 when absent),
// anything else is refused with the key's name.
#include "app/BuildSettings.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

class BuildSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = fs::temp_directory_path() /
            ("sightline-settings-" + std::to_string(std::random_device{}()) + ".json");
  }
  void TearDown() override { fs::remove(file_); }
  app::BuildSettings read(const std::string& text) {
    std::ofstream(file_) << text;
    return app::BuildSettings::read(file_);
  }
  fs::path file_;
};

TEST_F(BuildSettingsTest, PacingIsANumberOfSecondsWithADefaultOfAMinute) {
  EXPECT_DOUBLE_EQ(read(R"({"startScene": "1"})").interstitialPacing, 60.0);
  EXPECT_DOUBLE_EQ(read(R"({"interstitialPacing": 15.5})").interstitialPacing, 15.5);
  EXPECT_DOUBLE_EQ(read(R"({"interstitialPacing": 0})").interstitialPacing, 0.0);
  EXPECT_DOUBLE_EQ(
      app::BuildSettings::read(fs::path(SIGHTLINE_SOURCE_DIR) / "assets/settings.json").interstitialPacing,
      60.0);
  for (const std::string bad : {R"({"interstitialPacing": "60"})", R"({"interstitialPacing": -1})",
                                R"({"interstitialPacing": null})"}) {
    try {
      read(bad);
      ADD_FAILURE() << bad << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("interstitialPacing"), std::string::npos) << e.what();
    }
  }
}

}  // namespace

// Where the data directory lands for each combination of the environment variables that decide it.
#include "engine/store/DataDirectory.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>

namespace {

// Sets XDG_DATA_HOME and HOME to the values of a table row and compares the resulting default data
// directory with the expected path. The fixture saves both variables before a test and puts them
// back afterwards, since the environment is shared by the whole process.
struct EnvCase {
  const char* name;
  // An empty optional means the variable is not set, which differs from being set to an empty
  // string.
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::filesystem::path expected;
};

class DataDirectoryTest : public ::testing::TestWithParam<EnvCase> {
 protected:
  void SetUp() override {
    saved_[0] = read("XDG_DATA_HOME");
    saved_[1] = read("HOME");
  }
  void TearDown() override {
    assign("XDG_DATA_HOME", saved_[0]);
    assign("HOME", saved_[1]);
  }

  static std::optional<std::string> read(const char* name) {
    const char* value = std::getenv(name);
    // Copies the text, because the pointer from getenv may stop being valid once the variable is
    // changed.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void assign(const char* name, const std::optional<std::string>& value) {
    if (value) {
      // The final 1 makes setenv replace a value that is already there.
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  // Slot 0 holds XDG_DATA_HOME and slot 1 holds HOME.
  std::optional<std::string> saved_[2];
};

TEST_P(DataDirectoryTest, FollowsTheEnvironment) {
  assign("XDG_DATA_HOME", GetParam().xdgDataHome);
  assign("HOME", GetParam().home);
  EXPECT_EQ(engine::defaultDataDirectory(), GetParam().expected);
}

// An absolute XDG path wins; an empty or relative one falls through to HOME, and without a usable
// HOME the result is relative to the working directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, DataDirectoryTest,
    ::testing::Values(EnvCase{"XdgWins", "/data/xdg", "/home/player", "/data/xdg/sightline"},
                      EnvCase{"HomeWithoutXdg", std::nullopt, "/home/player",
                              "/home/player/.local/share/sightline"},
                      EnvCase{"EmptyXdgIsUnset", "", "/home/player", "/home/player/.local/share/sightline"},
                      EnvCase{"RelativeXdgIsIgnored", "relative/data", "/home/player",
                              "/home/player/.local/share/sightline"},
                      EnvCase{"NeitherSet", std::nullopt, std::nullopt, "./sightline-data"},
                      EnvCase{"EmptyHome", std::nullopt, "", "./sightline-data"}),
    [](const ::testing::TestParamInfo<EnvCase>& testCase) { return std::string(testCase.param.name); });

}  // namespace

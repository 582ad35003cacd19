// What the end-to-end tests share: a private folder per test, runs of the real executable
// headless on it, and readers of what a run leaves behind (dumps, logs).
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace sightline::support {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The source tree and the build folder of the executable under test.
fs::path sourceDir();
fs::path binaryDir();

// A whole file; empty when it cannot be read.
std::string readText(const fs::path& file);
// Throws nlohmann::json::exception on a missing or malformed file.
Json readJson(const fs::path& file);

// A dump's objects by path; "$" is the dump itself.
using ObjectsByPath = std::map<std::string, Json>;
ObjectsByPath objectsByPath(const Json& dump);
// The object at `path` in a dump, or nullptr.
const Json* findObject(const Json& dump, const std::string& path);
// The first component of `type` on a dumped object (type, fields, and "state" where it has
// run-time state), or null.
Json componentOf(const Json& object, const std::string& type);
// The fields of the first component of `type` on a dumped object; null when it has none.
Json fieldsOf(const Json& object, const std::string& type);
// Lines of a log whose text, after the level prefix ("[info] "), is exactly `text`.
int countLogLines(const std::string& log, const std::string& text);

// A fixture with a fresh folder under the temporary directory, removed afterwards.
class AppRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `sightline --headless --quiet --assets ASSETS --data-dir DATA ARGS` with its standard
  // output and errors in `outputs`/out.txt and err.txt (the test's folder by default). Returns
  // the exit code, -1 when it did not exit normally. `env` goes before the command
  // ("NAME=value ").
  int runSightline(const std::string& args, const fs::path& assets, const fs::path& dataDir,
                   const fs::path& outputs = {}, const std::string& env = {}) const;
  // The game's own assets, and the small fixture assets of the end-to-end tests.
  static fs::path gameAssets() { return sourceDir() / "assets"; }
  static fs::path fixtureAssets() { return sourceDir() / "tests/app/fixtures"; }

  fs::path dir_;
};

}  // namespace sightline::support

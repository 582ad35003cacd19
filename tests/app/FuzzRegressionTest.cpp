// Every input the fuzzers ever broke a reader with, kept in tests/app/fuzz_regressions/<reader>/,
// goes through the reader a run uses: it must load, or be refused with an error of that reader's
// kind that names the file. Anything else thrown, or a crash, fails the case.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/BuildSettings.h"
#include "app/InputScript.h"
#include "app/Runtime.h"
#include "engine/anim/AnimatorControllerAsset.h"
#include "engine/anim/TimelineAsset.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/scene/SceneDefinition.h"
#include "engine/scene/SceneError.h"
#include "engine/scene/SceneFactory.h"
#include "engine/scene/SceneList.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(SIGHTLINE_SOURCE_DIR) / "tests/app/fuzz_regressions";
const fs::path kAssets = fs::path(SIGHTLINE_SOURCE_DIR) / "assets";

struct Case {
  std::string reader;
  fs::path file;
};

// gtest prints a failing case by its file rather than its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.file.string();
}

std::vector<Case> allCases() {
  std::vector<Case> cases;
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator(kCases, ec)) {
    if (!dir.is_directory()) continue;
    for (const auto& f : fs::directory_iterator(dir.path(), ec))
      if (f.is_regular_file()) cases.push_back({dir.path().filename().string(), f.path()});
  }
  std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.file < b.file; });
  return cases;
}

// The scene as a load builds it: definitions with templates and includes, then every object and
// field, in an engine with the game's types (not live, so no callbacks run).
void loadScene(const fs::path& file) {
  RuntimeConfig config;
  config.assetsRoot = kAssets;
  config.consoleLog = false;
  config.network = "offline";
  config.launchPages = false;
  Runtime runtime(config);
  engine::Engine& e = runtime.engine();
  engine::Scene& scene = e.createScene("Regression", -1);
  try {
    engine::SceneFactory(e).build(engine::readSceneFile(file, kAssets), scene);
  } catch (...) {
    e.unloadScene(scene);
    throw;
  }
  e.unloadScene(scene);
}

// Runs the reader; returns "" when the file loads or is refused in the reader's own located way,
// else what went wrong.
std::string check(const Case& c) {
  const std::string name = c.file.filename().string();
  // Named, and short enough to read: values in messages are cut, not quoted whole.
  auto located = [&](const std::string& message) -> std::string {
    if (message.find(name) == std::string::npos) return "the error does not name the file: " + message;
    if (message.size() > 1000) return "an error of " + std::to_string(message.size()) + " characters";
    return "";
  };
  try {
    if (c.reader == "scene") {
      loadScene(c.file);
    } else if (c.reader == "input_script") {
      InputScript::read(c.file);
    } else if (c.reader == "settings") {
      BuildSettings::read(c.file);
    } else if (c.reader == "scene_list") {
      engine::SceneList::read(c.file);
    } else if (c.reader == "animator") {
      engine::AnimatorControllerAsset::readFile(c.file);
    } else if (c.reader == "timeline") {
      engine::TimelineAsset::readFile(c.file);
    } else {
      return "no reader for folder '" + c.reader + "'";
    }
    return "";
  } catch (const engine::SceneError& err) {
    if (c.reader != "scene" && c.reader != "scene_list") return std::string("a scene error: ") + err.what();
    // A mistake in an included template names the template's file.
    if (err.file().empty()) return std::string("a scene error without a file: ") + err.what();
    if (c.reader == "scene")
      return std::string(err.what()).size() > 1000 ? std::string("a scene error of more than 1000 characters")
                                                   : "";
    return located(err.what());
  } catch (const InputScriptError& err) {
    return c.reader == "input_script" ? located(err.what()) : std::string("an input error: ") + err.what();
  } catch (const engine::AnimatorControllerError& err) {
    return c.reader == "animator" ? located(err.what()) : std::string("an animator error: ") + err.what();
  } catch (const engine::TimelineError& err) {
    return c.reader == "timeline" ? located(err.what()) : std::string("a timeline error: ") + err.what();
  } catch (const std::runtime_error& err) {
    return c.reader == "settings" ? located(err.what()) : std::string("an unexpected error: ") + err.what();
  } catch (const std::exception& err) {
    return std::string("an exception the reader should have turned into its own error: ") + err.what();
  }
}

class FuzzRegression : public testing::TestWithParam<Case> {};

TEST_P(FuzzRegression, LoadsOrIsRefusedWithTheFileNamed) {
  EXPECT_EQ(check(GetParam()), "") << GetParam().file;
}

// Test names from the folder and the file, so a failure says which input broke.
std::string caseName(const testing::TestParamInfo<Case>& param) {
  std::string name = param.param.reader + "_" + param.param.file.stem().string();
  std::replace_if(
      name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FuzzRegression, testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace app

// End to end: the real executable, run headless over fixture scenes, read back through its
// dumps, logs, exit codes and store file.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/AppRun.h"

namespace {

namespace fs = std::filesystem;

class HeadlessRunTest : public sightline::support::AppRunTest {
 protected:
  // Runs sightline with the fixture assets and a private data directory; returns the exit code.
  int run(const std::string& args, const std::string& dataDir = "data") {
    return runSightline(args, fixtureAssets(), dir_ / dataDir);
  }
  std::string read(const std::string& name) const { return sightline::support::readText(dir_ / name); }
  nlohmann::json dump(const std::string& name) const { return nlohmann::json::parse(read(name)); }
  fs::path path(const std::string& name) const { return dir_ / name; }
};

TEST_F(HeadlessRunTest, TheSameInputsGiveByteIdenticalDumpsAndLogs) {
  const std::string args = "--frames 40 --pref SelectedLevel=3 ";
  ASSERT_EQ(run(args + "--dump 40:" + path("d1.json").string() + " --log " + path("l1.log").string(), "one"),
            0)
      << read("err.txt");
  ASSERT_EQ(run(args + "--dump 40:" + path("d2.json").string() + " --log " + path("l2.log").string(), "two"),
            0);
  EXPECT_EQ(read("d1.json"), read("d2.json"));
  EXPECT_EQ(read("l1.log"), read("l2.log"));
}

TEST_F(HeadlessRunTest, ADumpHoldsPathsFlagsWorldTransformsFieldsAndTheStore) {
  ASSERT_EQ(run("--frames 2 --pref Vol=0.5 --pref SelectedLevel=4 --dump 0:" + path("d0.json").string() +
                " --dump 2:" + path("d.json").string()),
            0)
      << read("err.txt");
  const auto d0 = dump("d0.json");
  const auto d = dump("d.json");
  EXPECT_EQ(d0["frame"], 0);
  EXPECT_EQ(d["frame"], 2);
  EXPECT_EQ(d["scene"], "Start");
  const auto& objects = d["objects"];
  auto find = [&](const std::string& p) {
    for (const auto& o : objects)
      if (o["path"] == p) return o;
    return nlohmann::json();
  };
  const auto b = find("A/B");
  ASSERT_FALSE(b.is_null()) << d.dump(2);
  EXPECT_EQ(b["position"], nlohmann::json::parse("[1.0, 2.0, 3.0]"));
  EXPECT_NEAR(b["rotation"][1].get<double>(), 30.0, 1e-4);
  EXPECT_EQ(b["activeInHierarchy"], true);
  const auto store = find("Store");
  ASSERT_FALSE(store.is_null());
  EXPECT_EQ(store["scene"], "Persistent");
  EXPECT_EQ(store["components"][0]["type"], "StoreScriptHandler");
  EXPECT_EQ(store["components"][0]["fields"]["rewardPerLevels"], nlohmann::json::parse("[10]"));
  EXPECT_EQ(d["store"]["Vol"], "0.5");
  EXPECT_EQ(d["store"]["SelectedLevel"], "4");
}

TEST_F(HeadlessRunTest, TheStoreKeepsWhatARunWroteForTheNextRun) {
  ASSERT_EQ(run("--frames 1 --pref TotalCoinsEarned=777"), 0) << read("err.txt");
  ASSERT_EQ(run("--frames 1 --dump 1:" + path("d.json").string()), 0);
  EXPECT_EQ(dump("d.json")["store"]["TotalCoinsEarned"], "777");
}

struct BadRun {
  const char* what;
  const char* args;
  int exitCode;
  const char* message;
};
class BadRunTest : public HeadlessRunTest, public ::testing::WithParamInterface<BadRun> {};

TEST_P(BadRunTest, FailsWithAClearMessageAndWritesNothingToTheStore) {
  const BadRun& c = GetParam();
  std::string args = c.args;
  if (const auto at = args.find("@input"); at != std::string::npos) {
    std::ofstream(path("input.json"))
        << R"({"events": [{"frame": 3, "key": "Escape"}, {"frame": 4, "key": "Esc"}]})";
    args.replace(at, 6, path("input.json").string());
  }
  EXPECT_EQ(run(args + " --pref TotalCoinsEarned=5"), c.exitCode);
  EXPECT_NE(read("err.txt").find(c.message), std::string::npos) << read("err.txt");
  EXPECT_FALSE(fs::exists(path("data") / "progress.db")) << "nothing may be written on bad input";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRunTest,
    ::testing::Values(BadRun{"unknown_scene", "--scene Nowhere", 3, "Nowhere: no such scene"},
                      BadRun{"bad_field", "--scene Broken", 3,
                             "scenes/broken.json: object 'store', StoreScriptHandler.costOfProduct: entry 1"},
                      BadRun{"bad_pref", "--pref Vol=loud", 2, "--pref Vol=loud: VALUE must be"},
                      BadRun{"bad_dump", "--dump x:y", 2, "FRAME must be a whole number"},
                      BadRun{"bad_input", "--input @input", 2, "event 1: unknown key \"Esc\""},
                      BadRun{"missing_input", "--input /no/such/file.json", 2, "--input"},
                      BadRun{"bad_dt", "--dt 0", 2, "--dt"}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace

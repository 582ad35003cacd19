// Runs go through the shell so their output lands in files next to the run's data.
#include "tests/support/AppRun.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/wait.h>

namespace sightline::support {

// Both folders are fixed when the tests are compiled, so a moved tree needs a rebuild.
fs::path sourceDir() {
  return SIGHTLINE_SOURCE_DIR;
}

fs::path binaryDir() {
  return SIGHTLINE_BINARY_DIR;
}

std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  // A file that did not open inserts nothing, which leaves the result empty.
  ss << in.rdbuf();
  return ss.str();
}

Json readJson(const fs::path& file) {
  std::ifstream in(file);
  return Json::parse(in);
}

ObjectsByPath objectsByPath(const Json& dump) {
  ObjectsByPath byPath;
  // Holds copies, so the map outlives the dump. If a path occurs twice the last object wins, while
  // findObject() returns the first.
  for (const auto& o : dump["objects"]) byPath[o["path"].get<std::string>()] = o;
  byPath["$"] = dump;
  return byPath;
}

const Json* findObject(const Json& dump, const std::string& path) {
  // The result points into the dump, so the caller must keep the dump alive and unchanged while
  // using it.
  for (const auto& o : dump["objects"])
    if (o["path"] == path) return &o;
  return nullptr;
}

Json componentOf(const Json& object, const std::string& type) {
  for (const auto& c : object["components"])
    if (c["type"] == type) return c;
  // Becomes a JSON null, which fieldsOf() tests before it looks up a key.
  return nullptr;
}

Json fieldsOf(const Json& object, const std::string& type) {
  const Json c = componentOf(object, type);
  return c.is_null() ? Json() : c["fields"];
}

int countLogLines(const std::string& log, const std::string& text) {
  std::istringstream in(log);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    // Cuts after the first "] ": in "[info] Ready" it is found at 5, so the text compared starts
    // at 7, "Ready". A line without it is compared whole.
    const auto close = line.find("] ");
    if ((close != std::string::npos ? line.substr(close + 2) : line) == text) ++n;
  }
  return n;
}

void AppRunTest::SetUp() {
  // The random number keeps tests running at the same time in separate folders.
  dir_ = fs::temp_directory_path() / ("sightline-run-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir_);
}

void AppRunTest::TearDown() {
  fs::remove_all(dir_);
}

int AppRunTest::runSightline(const std::string& args, const fs::path& assets, const fs::path& dataDir,
                             const fs::path& outputs, const std::string& env) const {
  const fs::path out = outputs.empty() ? dir_ : outputs;
  fs::create_directories(out);
  // The shell splits args into separate arguments, so one string can carry several options.
  const std::string cmd = env + (binaryDir() / "sightline").string() + " --headless --quiet --assets " +
                          assets.string() + " --data-dir " + dataDir.string() + " " + args + " > " +
                          (out / "out.txt").string() + " 2> " + (out / "err.txt").string();
  const int status = std::system(cmd.c_str());
  // std::system returns a wait status, not the exit code: on Linux an exit code of 3 arrives as
  // 768.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace sightline::support

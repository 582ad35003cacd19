// The kill cycle: starts the real game on a winning route, a first start or a purchase, kills it with
// SIGKILL at a random moment, and checks the progress file it leaves behind. A change must be in the
// file whole or not at all: coins never lost once committed, never paid twice for one win, unlocks
// never taken back, the first-run flag never without its coins. The last line printed is the count
// of cycles, kills and violations.
//
// store_kill_cycle --exe build/asan/sightline --assets assets --route win_level0.json
//                  [--cycles 300] [--jobs 4] [--seed N] [--work DIR]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Values = std::map<std::string, std::int64_t>;

struct Options {
  std::string exe;
  std::string assets;
  std::string route;
  int cycles = 300;
  int jobs = 4;
  std::uint64_t seed = 0;
  fs::path work;
};

enum class Scenario { FirstRun, Win, Purchase };
constexpr int kScenarios = 3;

const char* scenarioName(Scenario s) {
  switch (s) {
    case Scenario::FirstRun: return "first run";
    case Scenario::Win: return "win";
    case Scenario::Purchase: return "purchase";
  }
  return "?";
}

// The first-run grant and the balances each scenario starts from; level 0's reward and character
// 1's price come from the game's level table, so a change of the economy needs no edit here.
constexpr std::int64_t kFirstRunCoins = 10000;
constexpr std::int64_t kWinStartCoins = 5000;
constexpr std::int64_t kPurchaseStartCoins = 2000;
std::int64_t level0Reward = 0;
std::int64_t character1Price = 0;

// Reads level 0's reward and character 1's price from assets/levels.json; false when it cannot.
bool readEconomy(const std::filesystem::path& assets) {
  std::ifstream in(assets / "levels.json");
  const nlohmann::json table = nlohmann::json::parse(in, nullptr, false);
  if (table.is_discarded() || !table.contains("levels") || !table.contains("characterPrices")) return false;
  level0Reward = table["levels"].at(0).value("reward", std::int64_t{0});
  character1Price = table["characterPrices"].at(1).get<std::int64_t>();
  return level0Reward > 0 && character1Price > 0;
}

std::int64_t get(const Values& v, const std::string& key) {
  const auto it = v.find(key);
  return it == v.end() ? 0 : it->second;
}

// Writes values the way the game's store keeps them: one table, WAL journal, format 1.
bool seed(const fs::path& file, const Values& values) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) return false;
  std::string sql =
      "PRAGMA journal_mode = WAL; BEGIN; CREATE TABLE progress(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT "
      "NULL, value) WITHOUT ROWID; PRAGMA user_version = 1;";
  for (const auto& [key, value] : values)
    sql += "INSERT INTO progress VALUES('" + key + "', 'int', " + std::to_string(value) + ");";
  sql += "COMMIT;";
  const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

// The file's integer values, and whether SQLite's full integrity check passes. No file, or an empty
// one, is a store that holds nothing yet.
bool readBack(const fs::path& file, Values& values, std::string& problem) {
  values.clear();
  std::error_code ec;
  if (!fs::exists(file, ec) || fs::file_size(file, ec) == 0) return true;
  sqlite3* db = nullptr;
  bool ok = false;
  // Read-write, as the game opens it: a journal left by a killed process needs recovering first.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
      ok = text != nullptr && std::string(text) == "ok";
      if (!ok) problem = std::string("integrity check: ") + (text ? text : "?");
    } else {
      problem = std::string("integrity check cannot run: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(check);
    sqlite3_stmt* rows = nullptr;
    if (ok && sqlite3_prepare_v2(db, "SELECT key, value FROM progress WHERE kind = 'int'", -1, &rows,
                                 nullptr) == SQLITE_OK) {
      while (sqlite3_step(rows) == SQLITE_ROW)
        values[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] = sqlite3_column_int64(rows, 1);
    } else if (ok) {
      // A file the game had only begun to create holds no table yet.
      const std::string error = sqlite3_errmsg(db);
      if (error.find("no such table") == std::string::npos) {
        ok = false;
        problem = "cannot read the values: " + error;
      }
    }
    sqlite3_finalize(rows);
  } else {
    problem = std::string("cannot open: ") + sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  return ok;
}

// Watches a live run's file through one connection: true once any key differs from `before`.
class Watch {
 public:
  explicit Watch(fs::path file) : file_(std::move(file)) {}
  ~Watch() {
    sqlite3_finalize(rows_);
    sqlite3_close(db_);
  }
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  bool changed(const Values& before) {
    if (!rows_) {
      std::error_code ec;
      if (!fs::exists(file_, ec) || fs::file_size(file_, ec) == 0) return false;
      if (!db_ && sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return false;
      if (sqlite3_prepare_v2(db_, "SELECT key, value FROM progress WHERE kind = 'int'", -1, &rows_,
                             nullptr) != SQLITE_OK) {
        sqlite3_finalize(rows_);
        rows_ = nullptr;
        return false;
      }
    }
    Values now;
    while (sqlite3_step(rows_) == SQLITE_ROW)
      now[reinterpret_cast<const char*>(sqlite3_column_text(rows_, 0))] = sqlite3_column_int64(rows_, 1);
    sqlite3_reset(rows_);
    for (const auto& key :
         {"FirstTimeComing_1", "TotalCoinsEarned", "TotalLevelsUnlocked", "UnlockedPlayer1"})
      if (get(now, key) != get(before, key)) return true;
    return false;
  }

 private:
  fs::path file_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* rows_ = nullptr;
};

// True while the child has not ended; leaves it to be reaped later.
bool running(pid_t pid) {
  siginfo_t info{};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

pid_t start(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Case {
  Values before;
  std::vector<std::string> args;
};

Case makeCase(const Options& o, Scenario s, const fs::path& at) {
  Case c;
  c.args = {o.exe,      "--headless", "--quiet",    "--network",           "online",
            "--assets", o.assets,     "--data-dir", (at / "data").string()};
  switch (s) {
    case Scenario::FirstRun: c.args.insert(c.args.end(), {"--scene", "MainMenu", "--frames", "20"}); break;
    case Scenario::Win:
      c.before = {{"FirstTimeComing_1", 1},
                  {"TotalCoinsEarned", kWinStartCoins},
                  {"TotalLevelsUnlocked", 0},
                  {"SelectedLevel", 0}};
      c.args.insert(c.args.end(), {"--scene", "Level 3", "--input", o.route, "--frames", "850"});
      break;
    case Scenario::Purchase: {
      c.before = {
          {"FirstTimeComing_1", 1}, {"TotalCoinsEarned", kPurchaseStartCoins}, {"UnlockedPlayer0", 1}};
      const fs::path script = at / "buy.json";
      std::ofstream(script) << R"({"events": [{"frame": 5, "click": "Canvas/Safe/Play"},)"
                            << R"({"frame": 25, "click": "Canvas/Safe/Store"},)"
                            << R"({"frame": 45, "click": "Canvas/Safe/Right"},)"
                            << R"({"frame": 55, "click": "Canvas/Safe/Buy"}]})";
      c.args.insert(c.args.end(), {"--scene", "MainMenu", "--input", script.string(), "--frames", "60"});
      break;
    }
  }
  return c;
}

// The change has happened completely: the state the run ends in.
bool isAfter(Scenario s, const Values& v) {
  switch (s) {
    case Scenario::FirstRun: return get(v, "FirstTimeComing_1") == 1;
    case Scenario::Win: return get(v, "TotalLevelsUnlocked") == 1;
    case Scenario::Purchase: return get(v, "UnlockedPlayer1") == 1;
  }
  return false;
}

// Empty when the values are one of the two states a whole change allows: before it, or after it.
std::string violation(Scenario s, const Values& v) {
  const auto coins = get(v, "TotalCoinsEarned");
  const auto text = [&](const std::string& what) { return what + ", coins " + std::to_string(coins); };
  switch (s) {
    case Scenario::FirstRun: {
      const auto flag = get(v, "FirstTimeComing_1");
      if (flag == 0 && coins == 0) return {};
      if (flag == 1 && coins == kFirstRunCoins) return {};
      return text("first-run flag " + std::to_string(flag));
    }
    case Scenario::Win: {
      const auto unlocked = get(v, "TotalLevelsUnlocked");
      if (unlocked == 0 && coins == kWinStartCoins) return {};
      if (unlocked == 1 && coins == kWinStartCoins + level0Reward) return {};
      return text("unlocked " + std::to_string(unlocked));
    }
    case Scenario::Purchase: {
      const auto owned = get(v, "UnlockedPlayer1");
      if (owned == 0 && coins == kPurchaseStartCoins) return {};
      if (owned == 1 && coins == kPurchaseStartCoins - character1Price) return {};
      return text("character 1 owned " + std::to_string(owned));
    }
  }
  return "unknown scenario";
}

struct Timing {
  double runSeconds = 0.0;     // start to exit
  double changeSeconds = 0.0;  // start to the change being visible in the file
};

// One run to the end, watching the file, to learn when the change lands.
std::optional<Timing> calibrate(const Options& o, Scenario s, const fs::path& at) {
  fs::create_directories(at / "data");
  Case c = makeCase(o, s, at);
  if (!c.before.empty() && !seed(at / "data" / "progress.db", c.before)) return std::nullopt;
  const auto begin = Clock::now();
  const pid_t pid = start(c.args);
  if (pid < 0) return std::nullopt;
  Timing t;
  int status = 0;
  bool seen = false;
  while (true) {
    if (!seen) {
      Values v;
      std::string problem;
      if (readBack(at / "data" / "progress.db", v, problem) && isAfter(s, v)) {
        seen = true;
        t.changeSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
      }
    }
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  t.runSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
  Values v;
  std::string problem;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !readBack(at / "data" / "progress.db", v, problem) ||
      !isAfter(s, v)) {
    std::cerr << "store kill cycle: the " << scenarioName(s) << " run does not reach its change (exit status "
              << status << ") " << problem << "\n";
    return std::nullopt;
  }
  if (!seen) t.changeSeconds = t.runSeconds;
  return t;
}

struct Counts {
  std::atomic<int> cycles{0};
  std::atomic<int> kills{0};
  std::atomic<int> violations{0};
  std::atomic<int> changed{0};
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--exe")
      o.exe = value;
    else if (name == "--assets")
      o.assets = value;
    else if (name == "--route")
      o.route = value;
    else if (name == "--cycles")
      o.cycles = std::stoi(value);
    else if (name == "--jobs")
      o.jobs = std::max(1, std::stoi(value));
    else if (name == "--seed")
      o.seed = std::stoull(value);
    else if (name == "--work")
      o.work = value;
    else
      return false;
  }
  return !o.exe.empty() && !o.assets.empty() && !o.route.empty() && o.cycles > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    if (!parse(argc, argv, o)) {
      std::cerr << "usage: store_kill_cycle --exe SIGHTLINE --assets DIR --route ROUTE.json [--cycles N] "
                   "[--jobs N] [--seed N] [--work DIR]\n";
      return 2;
    }
  } catch (const std::exception&) {
    std::cerr << "store_kill_cycle: numbers expected for --cycles, --jobs and --seed\n";
    return 2;
  }
  if (!readEconomy(o.assets)) {
    std::cerr << "store_kill_cycle: no level 0 reward or character 1 price in " << o.assets
              << "/levels.json\n";
    return 2;
  }
  if (o.seed == 0) o.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  const bool ownWork = o.work.empty();
  if (ownWork) {
    std::string pattern = (fs::temp_directory_path() / "sightline-kill-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::cerr << "store_kill_cycle: cannot make a work folder\n";
      return 2;
    }
    o.work = pattern;
  }
  std::cout << "store kill cycle: seed " << o.seed << ", " << o.cycles << " cycles on " << o.jobs
            << " jobs\n";

  // Timed with as many runs at once as the cycles will have, since a loaded machine runs them slower.
  Timing timing[kScenarios];
  for (int s = 0; s < kScenarios; ++s) {
    std::vector<std::optional<Timing>> runs(static_cast<std::size_t>(o.jobs));
    std::vector<std::thread> threads;
    for (int j = 0; j < o.jobs; ++j)
      threads.emplace_back([&, j] {
        runs[static_cast<std::size_t>(j)] =
            calibrate(o, static_cast<Scenario>(s),
                      o.work / ("calibrate-" + std::to_string(s) + "-" + std::to_string(j)));
      });
    for (auto& t : threads) t.join();
    for (const auto& run : runs) {
      if (!run) return 1;
      timing[s].runSeconds += run->runSeconds / o.jobs;
      timing[s].changeSeconds += run->changeSeconds / o.jobs;
    }
    std::printf("store kill cycle: %s run %.3f s, change lands after %.3f s\n",
                scenarioName(static_cast<Scenario>(s)), timing[s].runSeconds, timing[s].changeSeconds);
  }

  Counts counts;
  std::mutex outputMutex;
  std::atomic<int> next{0};
  const auto began = Clock::now();
  auto worker = [&](int job) {
    std::mt19937_64 random(o.seed + static_cast<std::uint64_t>(job) * 7919u);
    for (int cycle = next++; cycle < o.cycles; cycle = next++) {
      const auto s = static_cast<Scenario>(cycle % kScenarios);
      const fs::path at = o.work / ("job" + std::to_string(job));
      std::error_code ec;
      fs::remove_all(at, ec);
      fs::create_directories(at / "data");
      const fs::path file = at / "data" / "progress.db";
      Case c = makeCase(o, s, at);
      if (!c.before.empty() && !seed(file, c.before)) {
        std::lock_guard lock(outputMutex);
        std::cerr << "store kill cycle: cannot seed " << file << "\n";
        ++counts.violations;
        continue;
      }
      // A third of the kills come anywhere in the run, a third close before the moment the change
      // lands, and a third the moment the first of its values shows in the file, where a change made
      // of separate writes would be caught half done.
      const Timing& t = timing[static_cast<int>(s)];
      const int mode = static_cast<int>(random() % 3);
      double delay = 0.0;
      if (mode == 2) {
        delay = t.runSeconds * 2.0;  // the longest wait for the first sign
      } else if (mode == 0) {
        delay = std::uniform_real_distribution<double>(0.0, t.runSeconds)(random);
      } else {
        delay = std::max(0.0, std::uniform_real_distribution<double>(t.changeSeconds * 0.8,
                                                                     t.changeSeconds * 1.02)(random));
      }
      const auto started = Clock::now();
      const pid_t pid = start(c.args);
      if (pid < 0) {
        std::lock_guard lock(outputMutex);
        std::cerr << "store kill cycle: cannot start " << o.exe << "\n";
        ++counts.violations;
        continue;
      }
      if (mode == 2) {
        Watch watch(file);
        const auto until = Clock::now() + std::chrono::duration<double>(delay);
        while (Clock::now() < until && !watch.changed(c.before) && running(pid))
          std::this_thread::sleep_for(std::chrono::microseconds(100));
      } else {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      }
      int status = 0;
      bool killed = false;
      const double killedAfter = std::chrono::duration<double>(Clock::now() - started).count();
      if (waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      }
      ++counts.cycles;
      if (killed) ++counts.kills;

      Values after;
      std::string problem;
      std::string wrong;
      if (!readBack(file, after, problem)) {
        wrong = problem;
      } else {
        wrong = violation(s, after);
        if (isAfter(s, after)) ++counts.changed;
      }
      // A run that was not killed must have finished its change.
      if (wrong.empty() && !killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !isAfter(s, after)))
        wrong = "the run ended by itself without its change (status " + std::to_string(status) + ")";
      if (!wrong.empty()) {
        ++counts.violations;
        std::lock_guard lock(outputMutex);
        std::cout << "store kill cycle: VIOLATION in cycle " << cycle << " (" << scenarioName(s)
                  << ", killed after " << killedAfter << " s): " << wrong << "\n";
        // Keep the evidence.
        fs::rename(at, o.work / ("violation-" + std::to_string(cycle)), ec);
      }
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < o.jobs; ++j) threads.emplace_back(worker, j);
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - began).count();

  if (ownWork && counts.violations == 0) {
    std::error_code ec;
    fs::remove_all(o.work, ec);
  } else if (counts.violations != 0) {
    std::cout << "store kill cycle: the files of the failed cycles are kept in " << o.work.string() << "\n";
  }
  std::printf("store kill cycle: %.1f s; %d of the killed or finished runs had made their change\n", seconds,
              counts.changed.load());
  std::printf("store kill cycle: %d cycles, %d kills, %d violations\n", counts.cycles.load(),
              counts.kills.load(), counts.violations.load());
  return counts.violations == 0 ? 0 : 1;
}

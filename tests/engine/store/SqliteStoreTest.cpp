// The SQLite progress file: what reaches the disk and when, surviving restarts and kills, and what
// happens with files that cannot be used or written.
#include "engine/store/SqliteStore.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "tests/engine/store/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::LogLine;
using engine::SqliteStore;
using storetest::readFile;
using storetest::TempDir;
using storetest::writeFile;

// Drives the SQLite store against real files in a temporary folder and checks the result through
// the store itself, separate SQL connections and raw file bytes. The log lines at warning level or
// above are filtered out and counted, which shows that trouble is reported and not repeated. Tests
// that kill a process, limit file sizes or give up root run that part in a forked child, whose
// exit status carries the verdict back. A test prepares the path first and then opens the store on
// it.
std::vector<LogLine> problems(const Log& log) {
  std::vector<LogLine> result;
  for (auto& line : log.captured())
    if (line.level >= LogLevel::Warning) result.push_back(line);
  return result;
}

// Appends to the file name without a separator: "progress.db" and "-wal" give "progress.db-wal",
// the name SQLite itself uses for the journal.
fs::path withSuffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

// Looks at the link itself instead of its target, so a symlink to a missing file still counts as
// present.
bool pathExists(const fs::path& path) {
  return fs::exists(fs::symlink_status(path));
}

// Runs SQL against a file with a connection of its own, the way a tool would.
void runSql(const fs::path& file, const std::string& statements) {
  sqlite3* db = nullptr;
  // A failing ASSERT leaves just this helper, not the calling test, which has to look at
  // HasFailure() if it must stop.
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error);
  // Copied before sqlite3_free releases the text. On success the pointer is null, which
  // sqlite3_free accepts.
  const std::string message = error != nullptr ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  // Checked after the connection is closed, so a failing statement does not leave the file open.
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// First row of a query made through a separate read-only connection, as "col0|col1|...".
std::string queryRow(const fs::path& file, const std::string& query) {
  sqlite3* db = nullptr;
  // Stays as the answer when the query cannot be prepared or yields nothing, so a comparison fails
  // with readable text.
  std::string row = "<no row>";
  // Read-only mode neither creates a missing file nor changes the one under test.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      row.clear();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (i > 0) row += '|';
        const auto* text = sqlite3_column_text(statement, i);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
      }
    }
    // The statement has to go before the connection: sqlite3_close refuses to close while one is
    // still open. A null statement is accepted.
    sqlite3_finalize(statement);
  } else {
    // The message belongs to the connection, so it is copied before the close below.
    row = std::string("<cannot open: ") + sqlite3_errmsg(db) + ">";
  }
  sqlite3_close(db);
  return row;
}

// A real store file holding `keys` values, closed cleanly.
void makeStore(const fs::path& file, int keys) {
  Log log;
  log.setConsole(false);
  log.startCapture();
  auto store = SqliteStore::open(file, log);
  for (int i = 0; i < keys; ++i) store->setInt("a fairly long key to fill pages " + std::to_string(i), i);
  // Closes the store before the caller damages or edits the file, and while the log it uses still
  // exists.
  store.reset();
  ASSERT_TRUE(problems(log).empty());
}

// Runs `body` in a forked child and returns its wait status. The child leaves through _exit, never
// back into the test framework; it reports failed checks on stderr and through its exit code.
int runInChild(const std::function<int()>& body) {
  // Empties the output buffers before the fork; otherwise both processes would hold the same
  // pending text and print it twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // Stays 1 if the body throws, so an exception counts as a failed child.
    int code = 1;
    try {
      code = body();
    } catch (...) {
      std::fprintf(stderr, "child: exception\n");
    }
    std::fflush(nullptr);
    // Leaves without running exit handlers or static destructors that belong to the test process.
    // It does not flush stdio either, hence the call just before.
    _exit(code);
  }
  int status = 0;
  // -1 stands for a fork or wait that failed.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

// The -1 from runInChild is no wait status, so it is ruled out before the macros take it apart. A
// child ended by a signal does not count as clean.
bool exitedCleanly(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Ends the child with a failure, telling on stderr which check failed and what the child's log holds.
#define CHILD_CHECK(log, condition)                                                      \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "child check failed at line %d: %s\n", __LINE__, #condition); \
      for (const auto& logged : (log).captured())                                        \
        std::fprintf(stderr, "  child log: %s\n", logged.text.c_str());                  \
      return 1;                                                                          \
    }                                                                                    \
  } while (false)

// Exit code that expectChildPasses turns into a skip. It must differ from the 0 and 1 that the
// child bodies return.
constexpr int kCannotDropRoot = 77;

// Root reads and writes through any permission, so permission checks run as "nobody" when the tests
// run as root. Returns false when that is impossible.
bool dropRoot() {
  // An ordinary user is already bound by file permissions, so nothing has to change.
  if (geteuid() != 0) return true;
  // The user id is given up last, because clearing the extra groups and changing the group both
  // need root.
  constexpr uid_t kNobody = 65534;
  if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return false;
  // Changing uid makes the process undumpable, which would also hide /proc/self from the sanitizers.
  prctl(PR_SET_DUMPABLE, 1);
  return true;
}

// Each test gets its own folder and log. The store is not opened during set-up, so a test can
// point file_ elsewhere or put something in its place first.
class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    log_.setConsole(false);
    log_.startCapture();
  }

  std::unique_ptr<SqliteStore> open() { return SqliteStore::open(file_, log_); }

  TempDir dir_;
  Log log_;
  // Built from dir_, so it has to be declared after it.
  fs::path file_ = dir_ / "progress.db";
};

TEST_F(SqliteStoreTest, CreatesMissingFoldersAndAFreshFile) {
  // Two folder levels are missing here, so creating a single one would not be enough.
  file_ = dir_ / "data" / "sightline" / "progress.db";
  auto store = open();
  EXPECT_TRUE(store->savesToFile());
  EXPECT_TRUE(fs::is_regular_file(file_));
  EXPECT_TRUE(store->entries().empty());
  EXPECT_TRUE(problems(log_).empty());
}

TEST_F(SqliteStoreTest, EveryWriteIsInTheFileBeforeTheSetterReturns) {
  auto store = open();
  store->setInt("SelectedLevel", 4);
  // Another connection sees it while the store is still open: nothing waits in a buffer or an open
  // transaction.
  EXPECT_EQ(queryRow(file_, "SELECT kind, value FROM progress WHERE key = 'SelectedLevel'"), "int|4");
  store->setFloat("Vol", 0.5f);
  EXPECT_EQ(queryRow(file_, "SELECT kind, value FROM progress WHERE key = 'Vol'"), "float|0.5");
  store->setInt("SelectedLevel", 5);
  EXPECT_EQ(queryRow(file_, "SELECT kind, value FROM progress WHERE key = 'SelectedLevel'"), "int|5");
  // The journal mode is stored in the file, so this separate connection sees what the store chose.
  EXPECT_EQ(queryRow(file_, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(queryRow(file_, "PRAGMA user_version"), std::to_string(SqliteStore::kSchemaVersion));
}

// How the earlier process ends: with its store closed, or by a signal directly after its last
// write.
enum class Ending { ExitsNormally, KilledAfterWrite };

const char* endingName(Ending ending) {
  return ending == Ending::KilledAfterWrite ? "KilledAfterWrite" : "ExitsNormally";
}
void PrintTo(Ending ending, std::ostream* out) {
  *out << endingName(ending);
}

class SqliteStoreRestartTest : public SqliteStoreTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(SqliteStoreRestartTest, ValuesWrittenByAnEarlierProcessAreThere) {
  const bool kill = GetParam() == Ending::KilledAfterWrite;
  // The child gets a copy of the fixture, so file_ names the same file in both processes, while
  // its store and log stay its own.
  const int status = runInChild([&] {
    Log childLog;
    childLog.setConsole(false);
    auto store = SqliteStore::open(file_, childLog);
    for (int i = 0; i < 20; ++i) store->setInt("UnlockedPlayer" + std::to_string(i), i + 1);
    store->setFloat("Vol", 0.25f);
    store->setInt("SelectedLevel", 7);
    // No destructor, no close, no checkpoint: the process is gone the moment the write returns.
    if (kill) raise(SIGKILL);
    // The normal ending closes the store, so both a tidied file and one abandoned in the middle of
    // use are covered.
    store.reset();
    return 0;
  });
  if (kill) {
    // Proves that the child died from the kill and not from an earlier failure, which would make
    // the checks below meaningless.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  } else {
    ASSERT_TRUE(exitedCleanly(status)) << "status " << status;
  }

  // The parent opens its store only after the child is gone. An SQLite connection must not be
  // carried across a fork.
  auto store = open();
  EXPECT_EQ(store->getInt("SelectedLevel", 0), 7);
  EXPECT_EQ(store->getFloat("Vol", 1.0f), 0.25f);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(store->getInt("UnlockedPlayer" + std::to_string(i), 0), i + 1);
  // A journal left behind by a killed process is normal, not damage.
  EXPECT_TRUE(problems(log_).empty());
  EXPECT_FALSE(pathExists(withSuffix(file_, ".damaged-1")));
}

INSTANTIATE_TEST_SUITE_P(Endings, SqliteStoreRestartTest,
                         ::testing::Values(Ending::ExitsNormally, Ending::KilledAfterWrite),
                         [](const ::testing::TestParamInfo<Ending>& testCase) {
                           return std::string(endingName(testCase.param));
                         });

// One way to make the file unusable, together with the name of the case and the wording expected
// in the log.
struct DamageCase {
  const char* name;
  // Called with the store's path before the test opens its own store there; it leaves the unusable
  // file, link or folder in place.
  std::function<void(const fs::path&)> damage;
  // A fragment of the reason the log line must give.
  const char* reason;
};

// Prints the name of the case in failure messages instead of the raw bytes of the struct.
void PrintTo(const DamageCase& damage, std::ostream* out) {
  *out << damage.name;
}

class SqliteStoreDamageTest : public SqliteStoreTest, public ::testing::WithParamInterface<DamageCase> {};

// Records what lies at the path, opens the store, then compares the set-aside copy with the
// record. Afterwards it writes a value and opens the store again, to show that the replacement
// really saves.
TEST_P(SqliteStoreDamageTest, IsKeptAsideAndAFreshStoreTakesOver) {
  GetParam().damage(file_);
  // The helpers behind some damage functions use ASSERT, which returns from the helper alone; this
  // stops the test when the preparation itself failed.
  ASSERT_FALSE(HasFailure());
  // False for the dangling link and the directory, which have no bytes of their own to compare.
  const bool wasFile = fs::is_regular_file(file_);
  const std::string original = wasFile ? readFile(file_) : "";
  const fs::path oldWal = withSuffix(file_, "-wal");
  // The Garbage case plants a journal beside the file. It has to move along with it, or the fresh
  // database would find a foreign "-wal" under its own name.
  const bool hadWal = pathExists(oldWal);
  const std::string walContent = hadWal ? readFile(oldWal) : "";
  log_.clearCapture();

  auto store = open();

  const auto lines = problems(log_);
  // Must be an ASSERT, since lines[0] is read below and would not exist in an empty list.
  ASSERT_EQ(lines.size(), 1u);
  const fs::path aside = withSuffix(file_, ".damaged-1");
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find(file_.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find(aside.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find(GetParam().reason), std::string::npos) << lines[0].text;

  ASSERT_TRUE(pathExists(aside));
  if (wasFile) {
    // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not two whole files
    // of bytes.
    EXPECT_TRUE(readFile(aside) == original) << "the kept file must be untouched";
  }
  if (hadWal) {
    EXPECT_TRUE(readFile(withSuffix(aside, "-wal")) == walContent) << "the kept journal must be untouched";
  }

  EXPECT_TRUE(store->savesToFile());
  EXPECT_TRUE(store->entries().empty());
  EXPECT_EQ(store->getInt("SelectedLevel", 0), 0);
  store->setInt("SelectedLevel", 2);
  store.reset();
  // Drops the expected warning, so the check at the end sees what the second opening logs.
  log_.clearCapture();
  store = open();
  EXPECT_EQ(store->getInt("SelectedLevel", 0), 2);
  EXPECT_TRUE(problems(log_).empty());
}

const DamageCase kDamageCases[] = {
    {"Garbage",
     [](const fs::path& file) {
       std::string junk;
       for (int i = 0; i < 300; ++i) junk += "this is no progress file\n";
       writeFile(file, junk);
       writeFile(withSuffix(file, "-wal"), "stale journal bytes");
     },
     "not a database"},
    {"TruncatedDatabase",
     [](const fs::path& file) {
       // 400 long keys fill several pages. Cutting the file in half keeps its header, so it still
       // passes for a database and the trouble shows as missing pages, hence "malformed" and not
       // "not a database".
       makeStore(file, 400);
       fs::resize_file(file, fs::file_size(file) / 2);
     },
     "malformed"},
    {"ForeignDatabase",
     [](const fs::path& file) {
       // A sound SQLite file that belongs to something else. It has to be moved aside, not
       // extended with a progress table.
       runSql(file, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('x', 3);");
     },
     "other tables"},
    {"WrongTableLayout",
     [](const fs::path& file) {
       // The table has the right name but no kind column.
       runSql(file, "CREATE TABLE progress(key TEXT, value INTEGER); PRAGMA user_version = 1;");
     },
     "columns key, kind, value"},
    {"KeyIsNotUnique",
     [](const fs::path& file) {
       // Here the three column names are right, and what is missing is uniqueness of key. Without
       // that, one key could have several rows.
       runSql(file, "CREATE TABLE progress(key TEXT, kind TEXT, value); PRAGMA user_version = 1;");
     },
     "columns key, kind, value"},
    {"NewerFormat",
     [](const fs::path& file) {
       // A valid store whose version number alone is raised, so nothing but the version check can
       // refuse it.
       makeStore(file, 3);
       runSql(file, "PRAGMA user_version = 2;");
     },
     "newer version"},
    {"Zeros", [](const fs::path& file) { writeFile(file, std::string(8192, '\0')); }, "not a database"},
    {"RandomBytes",
     [](const fs::path& file) {
       std::string junk(6000, '\0');
       // A fixed start value gives the same bytes in each run, so a failure can be repeated.
       std::uint32_t x = 12345;
       for (auto& c : junk) {
         // The unsigned arithmetic wraps at 2^32, which is well defined. The next line takes the
         // top eight bits, because the low bits of such a generator repeat after short cycles.
         x = x * 1664525u + 1013904223u;
         c = static_cast<char>(x >> 24);
       }
       writeFile(file, junk);
     },
     "not a database"},
    {"DanglingSymlink",
     [](const fs::path& file) { fs::create_symlink(file.parent_path() / "gone.db", file); },
     "does not exist"},
    {"DirectoryInPlace",
     [](const fs::path& file) {
       // The folder is not empty, so it cannot be removed with a plain rmdir; it has to be moved
       // as a whole.
       fs::create_directories(file / "inside");
       writeFile(file / "inside" / "note.txt", "x");
     },
     "directory"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SqliteStoreDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& testCase) {
                           return std::string(testCase.param.name);
                         });

TEST_F(SqliteStoreTest, EachDamagedFileIsKeptUnderItsOwnName) {
  writeFile(file_, std::string(5000, 'A'));
  // Opens and closes at once. Opening moves the A file aside and leaves a fresh database, which
  // the next write replaces with the B content.
  open().reset();
  writeFile(file_, std::string(5000, 'B'));
  open().reset();

  EXPECT_EQ(readFile(withSuffix(file_, ".damaged-1")), std::string(5000, 'A'));
  // The first copy still holds the A bytes, so the second takes the next number instead of
  // overwriting it.
  EXPECT_EQ(readFile(withSuffix(file_, ".damaged-2")), std::string(5000, 'B'));
  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].text.find(withSuffix(file_, ".damaged-2").string()), std::string::npos) << lines[1].text;
}

TEST_F(SqliteStoreTest, EmptyFileIsAFreshStoreAndTheLogSaysSo) {
  writeFile(file_, "");
  auto store = open();
  const auto lines = problems(log_);
  // SQLite takes an empty file for a new database, so the store works at once; the single warning
  // tells that a file was there but held nothing.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_NE(lines[0].text.find("empty file (0 bytes)"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find(file_.string()), std::string::npos) << lines[0].text;
  EXPECT_TRUE(store->allSaved());
  EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
  store->setInt("FirstTimeComing_1", 1);
  store.reset();
  log_.clearCapture();
  // The temporary store lives until the end of the statement, long enough for the read.
  EXPECT_EQ(open()->getInt("FirstTimeComing_1", 0), 1);
  EXPECT_TRUE(problems(log_).empty());
}

TEST_F(SqliteStoreTest, RowsThatAreNoValidValueAreSkippedByName) {
  // With 0 keys this just creates the file and its table, so the rows inserted below are the only
  // ones.
  makeStore(file_, 0);
  runSql(file_,
         "INSERT INTO progress VALUES('SelectedLevel', 'int', 3);"
         "INSERT INTO progress VALUES('TooBig', 'int', 5000000000);"
         "INSERT INTO progress VALUES('Words', 'int', 'twelve');"
         "INSERT INTO progress VALUES('Huge', 'float', 1e300);"
         "INSERT INTO progress VALUES('Odd', 'bool', 1);");
  auto store = open();
  EXPECT_EQ(store->getInt("SelectedLevel", 0), 3);
  EXPECT_FALSE(store->hasKey("TooBig"));
  EXPECT_FALSE(store->hasKey("Words"));
  EXPECT_FALSE(store->hasKey("Huge"));
  EXPECT_FALSE(store->hasKey("Odd"));
  const auto lines = problems(log_);
  // One row of the five is good. 5000000000 exceeds the int limit of 2147483647, 'twelve' is text,
  // 1e300 exceeds a float, and 'bool' is no known kind; each gives one line that names its key.
  ASSERT_EQ(lines.size(), 4u);
  for (const char* key : {"\"TooBig\"", "\"Words\"", "\"Huge\"", "\"Odd\""}) {
    EXPECT_TRUE(log_.contains(key)) << key;
  }
  // A skipped row is no reason to throw the file away; a new write for the key replaces it.
  EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
  store->setInt("TooBig", 1);
  store.reset();
  EXPECT_EQ(open()->getInt("TooBig", 0), 1);
}

TEST_F(SqliteStoreTest, UnwritablePlaceFallsBackToMemoryAndSaysSo) {
  // A file where the folder should be cannot be fixed by the store, not even as root.
  writeFile(dir_ / "blocker", "a file, not a folder");
  // The path leads through a regular file, so neither the folder nor the database can be created.
  file_ = dir_ / "blocker" / "progress.db";
  auto store = open();

  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_NE(lines[0].text.find(file_.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("progress cannot be saved right now"), std::string::npos) << lines[0].text;
  EXPECT_FALSE(store->savesToFile());
  // Already false before the first write: a store without its file does not claim that progress is
  // kept.
  EXPECT_FALSE(store->allSaved());

  store->setInt("TotalCoinsEarned", 300);
  store->setFloat("Vol", 0.5f);
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 300);
  EXPECT_EQ(store->getFloat("Vol", 1.0f), 0.5f);
  EXPECT_EQ(readFile(dir_ / "blocker"), "a file, not a folder");
  EXPECT_EQ(problems(log_).size(), 1u) << "writes while the trouble lasts do not repeat the error";
}

TEST_F(SqliteStoreTest, RefusedWriteIsReportedOnceAndSavedByTheNextWrite) {
  // The size limit applies to a whole process, so it is set in a child and cannot disturb the test
  // runner's own output.
  const int status = runInChild([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    store->setInt("Before", 1);

    // No file may grow: the next write meets the same wall as a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit becomes 0. The hard limit stays, so the process may raise the soft one
    // again later without special rights.
    rlimit tight = saved;
    tight.rlim_cur = 0;
    // With SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the
    // process, and SQLite can report it.
    CHILD_CHECK(childLog, setrlimit(RLIMIT_FSIZE, &tight) == 0);
    store->setInt("TotalCoinsEarned", 10050);

    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].level == LogLevel::Error);
    CHILD_CHECK(childLog, lines[0].text.find("\"TotalCoinsEarned\"") != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find(file_.string()) != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("progress cannot be saved right now") != std::string::npos);
    CHILD_CHECK(childLog, store->getInt("TotalCoinsEarned", 0) == 10050);
    CHILD_CHECK(childLog, !store->allSaved());
    // A second refused write joins the first in memory, and the error count stays at one.
    store->setInt("Refused", 3);
    CHILD_CHECK(childLog, problems(childLog).size() == 1);
    CHILD_CHECK(childLog, setrlimit(RLIMIT_FSIZE, &saved) == 0);

    // Once there is room again, the next write takes the refused ones with it.
    store->setInt("After", 2);
    // Still one line: the notice that progress is saved again is logged below warning level.
    CHILD_CHECK(childLog, problems(childLog).size() == 1);
    CHILD_CHECK(childLog, store->allSaved());
    CHILD_CHECK(childLog, childLog.contains("saved again"));
    return 0;
  });
  ASSERT_TRUE(exitedCleanly(status)) << "status " << status;

  // Opened in the parent from the file alone, so the values kept in the child's memory cannot
  // help.
  auto store = open();
  EXPECT_EQ(store->getInt("Before", 0), 1);
  EXPECT_EQ(store->getInt("After", 0), 2);
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 10050) << "a refused write must be saved later, not lost";
  EXPECT_EQ(store->getInt("Refused", 0), 3);
  EXPECT_TRUE(problems(log_).empty());
}

// Permission cases, run in a child that cannot override permissions.
class SqliteStorePermissionTest : public SqliteStoreTest {
 protected:
  void SetUp() override {
    SqliteStoreTest::SetUp();
    // The child may run as a different user, who has to be able to enter and write in this folder.
    fs::permissions(dir_.path(), fs::perms::all);
  }

  void expectChildPasses(const std::function<int()>& body) {
    // Rights are dropped inside the child, so the parent keeps its own and can reset permissions
    // and inspect files afterwards.
    const int status = runInChild([&] { return dropRoot() ? body() : kCannotDropRoot; });
    // The skip returns from this helper, so the lines after the call in the test still run.
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "cannot drop root";
    EXPECT_TRUE(exitedCleanly(status)) << "status " << status;
  }
};

TEST_F(SqliteStorePermissionTest, UnreadableFileIsLeftAloneAndNothingIsWrittenOverIt) {
  makeStore(file_, 3);
  const std::string before = readFile(file_);
  // Done after the content was read for the later comparison, since a user other than root could
  // not read it any more.
  fs::permissions(file_, fs::perms::none);
  expectChildPasses([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].level == LogLevel::Error);
    CHILD_CHECK(childLog, lines[0].text.find("Permission denied") != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("left as it is") != std::string::npos);
    CHILD_CHECK(childLog, !store->allSaved());
    // Values it could not read are not known, so nothing it writes may replace them.
    store->setInt("SelectedLevel", 1);
    CHILD_CHECK(childLog, store->getInt("SelectedLevel", 0) == 1);
    // The permissions have not changed, so a retry must fail again, and without a second error in
    // the log.
    CHILD_CHECK(childLog, !store->retryNow());
    CHILD_CHECK(childLog, problems(childLog).size() == 1);
    return 0;
  });
  EXPECT_FALSE(pathExists(withSuffix(file_, ".damaged-1")));
  // Gives read access back, which the comparison needs when the tests do not run as root.
  fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(readFile(file_) == before) << "the unreadable file must be untouched";
}

TEST_F(SqliteStorePermissionTest, ReadOnlyFolderFallsBackToMemory) {
  const fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  // Mode 0555: the folder can be listed and entered, but no file can be created in it.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  file_ = folder / "progress.db";
  expectChildPasses([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].level == LogLevel::Error);
    CHILD_CHECK(childLog, lines[0].text.find(file_.string()) != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("Permission denied") != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("progress cannot be saved right now") != std::string::npos);
    CHILD_CHECK(childLog, !store->savesToFile());
    store->setInt("SelectedLevel", 3);
    CHILD_CHECK(childLog, store->getInt("SelectedLevel", 0) == 3);
    CHILD_CHECK(childLog, !fs::exists(file_));
    return 0;
  });
}

TEST_F(SqliteStorePermissionTest, DamagedFileThatCannotBeMovedIsLeftAlone) {
  const fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  file_ = folder / "progress.db";
  // Written before the folder is locked. Renaming a file needs write permission on its folder, not
  // on the file, so locking the folder is what blocks the move.
  writeFile(file_, std::string(3000, 'x'));
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  expectChildPasses([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].level == LogLevel::Error);
    CHILD_CHECK(childLog, lines[0].text.find("cannot be moved aside") != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("progress cannot be saved right now") != std::string::npos);
    store->setInt("SelectedLevel", 3);
    CHILD_CHECK(childLog, store->getInt("SelectedLevel", 0) == 3);
    return 0;
  });
  EXPECT_EQ(readFile(file_), std::string(3000, 'x'));
}

// The player's own store file, made read-only (mode 0444) by the player: the store reads it, keeps it,
// and saves what was played meanwhile as soon as the file may be written again.
TEST_F(SqliteStorePermissionTest, ReadOnlyFileIsReadKeptAndSavedOnceWritable) {
  makeStore(file_, 0);
  {
    Log log;
    log.setConsole(false);
    // The temporary store closes at the end of the statement, so the value is in the file before
    // the permissions change.
    SqliteStore::open(file_, log)->setInt("TotalCoinsEarned", 10000);
  }
  // The same user id that dropRoot() switches to.
  constexpr uid_t kNobody = 65534;
  // The child must own the file to change its mode later, and needs the folder so that SQLite can
  // create its journal files beside the database.
  ASSERT_EQ(::chown(dir_.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(file_.c_str(), kNobody, kNobody), 0);
  fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  expectChildPasses([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].level == LogLevel::Error);
    CHILD_CHECK(childLog, lines[0].text.find("read-only") != std::string::npos);
    CHILD_CHECK(childLog, lines[0].text.find("left as it is") != std::string::npos);
    CHILD_CHECK(childLog, !pathExists(withSuffix(file_, ".damaged-1")));
    CHILD_CHECK(childLog, store->getInt("TotalCoinsEarned", 0) == 10000);
    // Replaces the 10000 that was read, in memory for now, since the file still refuses writes.
    store->setInt("TotalCoinsEarned", 10200);
    CHILD_CHECK(childLog, !store->allSaved());
    CHILD_CHECK(childLog, problems(childLog).size() == 1);

    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    // Saves the pending value without needing another write.
    const bool saved = store->retryNow();
    if (!saved) std::fprintf(stderr, "still not saved: %s\n", store->saveProblem().c_str());
    CHILD_CHECK(childLog, saved);
    // The store is closed first, so the next line reads 10200 from the file and not from this
    // store's memory.
    store.reset();
    CHILD_CHECK(childLog, SqliteStore::open(file_, childLog)->getInt("TotalCoinsEarned", 0) == 10200);
    return 0;
  });
}

TEST_F(SqliteStorePermissionTest, StoreInAReadOnlyFolderIsReadAndKept) {
  const fs::path folder = dir_ / "locked";
  fs::create_directory(folder);
  file_ = folder / "progress.db";
  {
    Log log;
    log.setConsole(false);
    SqliteStore::open(file_, log)
        ->commit(engine::ProgressBatch().setInt("TotalLevelsUnlocked", 5).setInt("TotalCoinsEarned", 12000));
  }
  // Read after the store above has closed, so the bytes are final when they are recorded.
  const std::string before = readFile(file_);
  constexpr uid_t kNobody = 65534;
  // The file itself belongs to the child's user and could be written. The locked folder is the
  // obstacle, as SQLite has to create its journal files next to the database.
  ASSERT_EQ(::chown(file_.c_str(), kNobody, kNobody), 0);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  expectChildPasses([&] {
    Log childLog;
    childLog.setConsole(false);
    childLog.startCapture();
    auto store = SqliteStore::open(file_, childLog);
    const auto lines = problems(childLog);
    CHILD_CHECK(childLog, lines.size() == 1);
    CHILD_CHECK(childLog, lines[0].text.find("left as it is") != std::string::npos);
    CHILD_CHECK(childLog, store->getInt("TotalLevelsUnlocked", 0) == 5);
    CHILD_CHECK(childLog, store->getInt("TotalCoinsEarned", 0) == 12000);
    // The new value can be read back at once but counts as unsaved, and the bytes on disk must
    // stay as they were.
    store->setInt("TotalCoinsEarned", 12100);
    CHILD_CHECK(childLog, store->getInt("TotalCoinsEarned", 0) == 12100);
    CHILD_CHECK(childLog, !store->allSaved());
    return 0;
  });
  EXPECT_TRUE(readFile(file_) == before) << "the file in the read-only folder must be untouched";
}

}  // namespace

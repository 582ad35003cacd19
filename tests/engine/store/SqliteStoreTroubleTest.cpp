// The progress file under a hostile world: a full disk, a database another program has locked, and
// a second copy of the game on the same data directory. None of them may cost a value that was
// written, and none may move an intact file aside.
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <unistd.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/store/SqliteStore.h"
#include "tests/engine/store/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::LogLine;
using engine::ProgressBatch;
using engine::SqliteStore;
using storetest::TempDir;

// Keeps what was logged at Warning or above, so a test can demand exactly one complaint, or none.
// The lines are copies, so a later clearCapture() does not touch a result already taken.
std::vector<LogLine> problems(const Log& log) {
  std::vector<LogLine> result;
  for (auto& line : log.captured())
    if (line.level >= LogLevel::Warning) result.push_back(line);
  return result;
}

std::string allText(const Log& log) {
  std::string text;
  for (const auto& line : log.captured()) text += line.text + "\n";
  return text;
}

// Appends to the file name itself, where operator/ would add a child: "progress.db" with
// ".damaged-1" gives "progress.db.damaged-1".
fs::path withSuffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

// The value of one key as another connection reads it from the file; "<none>" when absent.
std::string valueInFile(const fs::path& file, const std::string& key) {
  sqlite3* db = nullptr;
  std::string value = "<none>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM progress WHERE key = ?1", -1, &statement, nullptr) ==
        SQLITE_OK) {
      // Bound parameters count from 1, while the result column read below counts from 0. The
      // column is read as text, so an integer 3 comes back as "3".
      sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW)
        value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // Runs after a failed prepare too, where the statement is null and finalizing does nothing. It
    // must come before sqlite3_close, which refuses to close a connection that still has
    // statements.
    sqlite3_finalize(statement);
  } else {
    value = "<cannot open>";
  }
  sqlite3_close(db);
  return value;
}

// A tmpfs of a few pages mounted on a folder, and a filler file that takes every free byte.
class SmallDisk {
 public:
  // Mounting needs privileges, so failure is recorded, not thrown, and the fixture can skip its
  // tests. The errno text is taken at once, before another call can overwrite it.
  explicit SmallDisk(fs::path at) : at_(std::move(at)) {
    fs::create_directories(at_);
    if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=96k") == 0) {
      mounted_ = true;
    } else {
      error_ = std::strerror(errno);
    }
  }
  ~SmallDisk() {
    // Unmounts only what the constructor mounted. MNT_DETACH takes the mount out of the tree even
    // if a file on it is still open, where a plain unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same folder a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Writes until the disk says no more; true when it did.
  bool fill() {
    const int fd = ::open((at_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const std::string chunk(512, 'f');
    int error = 0;
    // 96 KiB holds at most 192 chunks of 512 bytes, so the bound of 100000 (about 51 MB) only ends
    // the loop if the limit does not work. Any error but ENOSPC makes the result false.
    for (int i = 0; i < 100000 && error == 0; ++i)
      if (::write(fd, chunk.data(), chunk.size()) < 0) error = errno;
    ::close(fd);
    return error == ENOSPC;
  }
  void makeRoom() { fs::remove(at_ / "filler"); }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string error_;
};

// file_ is built from dir_, so dir_ must stay declared before it. Stores are locals of the test
// bodies and so close before log_ and dir_ go.
class SqliteStoreTroubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.valid());
    log_.setConsole(false);
    log_.startCapture();
  }

  std::unique_ptr<SqliteStore> open() { return SqliteStore::open(file_, log_); }

  TempDir dir_;
  Log log_;
  fs::path file_ = dir_ / "progress.db";
};

class SqliteStoreFullDiskTest : public SqliteStoreTroubleTest {
 protected:
  void SetUp() override {
    SqliteStoreTroubleTest::SetUp();
    disk_ = std::make_unique<SmallDisk>(dir_ / "disk");
    if (!disk_->mounted())
      GTEST_SKIP() << "cannot mount a 96 KiB tmpfs here (" << disk_->error()
                   << "), so the full-disk case is not run; run as root where mounting is allowed";
    // Moves file_ onto the small disk, so the inherited open() works there. A skip returns before
    // this line, and the test body is then not run.
    file_ = dir_ / "disk" / "progress.db";
  }
  void TearDown() override { disk_.reset(); }

  std::unique_ptr<SmallDisk> disk_;
};

TEST_F(SqliteStoreFullDiskTest, AtStartTheIntactFileIsReadKeptAndLaterSavedWithWhatWasEarned) {
  {
    // The inner scope closes this store, so the open() after filling the disk is a fresh start on
    // an existing file.
    auto store = open();
    ASSERT_TRUE(store->allSaved());
    store->commit(ProgressBatch().setInt("FirstTimeComing_1", 1).setInt("TotalCoinsEarned", 10000));
    store->setInt("TotalLevelsUnlocked", 3);
  }
  ASSERT_TRUE(disk_->fill());
  log_.clearCapture();

  auto store = open();
  EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1"))) << allText(log_);
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 10000) << allText(log_);
  EXPECT_EQ(store->getInt("FirstTimeComing_1", 0), 1);
  EXPECT_EQ(store->getInt("TotalLevelsUnlocked", 0), 3);
  // False before anything new is written: the store already knows at opening that it cannot save.
  EXPECT_FALSE(store->allSaved());
  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 1u) << allText(log_);
  EXPECT_EQ(lines[0].level, LogLevel::Error);
  EXPECT_NE(lines[0].text.find("left as it is"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("progress cannot be saved right now"), std::string::npos) << lines[0].text;

  // Play goes on: a win while the disk is full.
  store->commit(ProgressBatch().setInt("TotalLevelsUnlocked", 4).setInt("TotalCoinsEarned", 10150));
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 10150);
  EXPECT_FALSE(store->retryNow());
  EXPECT_EQ(problems(log_).size(), 1u) << "the trouble is said once";

  disk_->makeRoom();
  EXPECT_TRUE(store->retryNow()) << allText(log_);
  EXPECT_TRUE(log_.contains("saved again"));
  // Closed before the next open(), since plain assignment would open the new store while the old
  // one still holds the folder, and the new one would be a read-only second copy.
  store.reset();
  log_.clearCapture();
  store = open();
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 10150);
  EXPECT_EQ(store->getInt("TotalLevelsUnlocked", 0), 4);
  EXPECT_EQ(store->getInt("FirstTimeComing_1", 0), 1);
  EXPECT_TRUE(problems(log_).empty()) << allText(log_);
}

TEST_F(SqliteStoreFullDiskTest, DuringPlayABatchLandsWholeOnceTheRetryFindsRoom) {
  engine::Engine e;
  auto& store = static_cast<SqliteStore&>(e.addService<engine::ProgressStore>(open()));
  store.setInt("SelectedLevel", 2);
  ASSERT_TRUE(disk_->fill());

  store.commit(ProgressBatch().setInt("TotalLevelsUnlocked", 3).setInt("TotalCoinsEarned", 10100));
  EXPECT_FALSE(store.allSaved());
  EXPECT_EQ(store.getInt("TotalCoinsEarned", 0), 10100);
  EXPECT_EQ(valueInFile(file_, "TotalLevelsUnlocked"), "<none>") << "none of a refused batch is in the file";
  EXPECT_EQ(valueInFile(file_, "TotalCoinsEarned"), "<none>");
  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("\"TotalCoinsEarned\""), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("full"), std::string::npos) << lines[0].text;

  // No further write comes; the frames' own retry saves it once there is room.
  disk_->makeRoom();
  // At most 20 steps of 0.25 make 5 seconds of engine time for the retry. retryNow() is not
  // called, so the save must come from stepping the engine.
  for (int frame = 0; frame < 20 && !store.allSaved(); ++frame) e.step(0.25);
  EXPECT_TRUE(store.allSaved());
  EXPECT_EQ(valueInFile(file_, "TotalLevelsUnlocked"), "3");
  EXPECT_EQ(valueInFile(file_, "TotalCoinsEarned"), "10100");
  EXPECT_EQ(valueInFile(file_, "SelectedLevel"), "2");
}

TEST_F(SqliteStoreTroubleTest, LockedDatabaseIsReadAndItsWritesWaitForTheLock) {
  // The temporary store closes at the end of this statement, leaving a file with 700 in it and the
  // folder free.
  open()->setInt("TotalCoinsEarned", 700);

  // Another program holds the write lock with a transaction still open.
  sqlite3* tool = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &tool), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, and without a COMMIT it stays held while others
  // can still read.
  ASSERT_EQ(sqlite3_exec(tool, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO progress VALUES('Tool', 'int', 1);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);

  auto store = open();
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 700);
  EXPECT_FALSE(fs::exists(withSuffix(file_, ".damaged-1")));
  store->setInt("TotalCoinsEarned", 750);
  EXPECT_FALSE(store->allSaved());
  EXPECT_EQ(store->getInt("TotalCoinsEarned", 0), 750);
  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("locked"), std::string::npos) << lines[0].text;

  // Ends the lock and drops the tool's own row. The 750 set meanwhile is then saved by retryNow()
  // without being set again.
  ASSERT_EQ(sqlite3_exec(tool, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(tool);
  EXPECT_TRUE(store->retryNow());
  EXPECT_EQ(valueInFile(file_, "TotalCoinsEarned"), "750");
}

TEST_F(SqliteStoreTroubleTest, ASecondCopyOnTheSameFolderRunsReadOnlyAndSaysSo) {
  auto first = open();
  first->commit(ProgressBatch().setInt("TotalLevelsUnlocked", 2).setInt("TotalCoinsEarned", 10050));
  log_.clearCapture();

  auto second = open();
  EXPECT_TRUE(second->otherCopyRunning());
  EXPECT_FALSE(second->allSaved());
  EXPECT_EQ(second->getInt("TotalCoinsEarned", 0), 10050) << "the second copy still shows the progress";
  const auto lines = problems(log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].text.find("another copy of the game"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("read-only"), std::string::npos) << lines[0].text;

  // Both win; only the first copy's win may reach the file, and nothing of the second copy's
  // stale balance may replace it, not even once the first copy has closed.
  first->commit(ProgressBatch().setInt("TotalLevelsUnlocked", 3).setInt("TotalCoinsEarned", 10200));
  // The two balances differ, 10200 against 10150, so the value in the file shows whose win was
  // written.
  second->commit(ProgressBatch().setInt("TotalLevelsUnlocked", 3).setInt("TotalCoinsEarned", 10150));
  first.reset();
  // The second copy stays read-only after the first has closed, because its 10150 was counted from
  // the older 10050. Destroying it must not write that either.
  EXPECT_FALSE(second->retryNow());
  second.reset();
  EXPECT_EQ(valueInFile(file_, "TotalCoinsEarned"), "10200");

  log_.clearCapture();
  auto third = open();
  EXPECT_FALSE(third->otherCopyRunning()) << "the folder is free again once the first copy is gone";
  EXPECT_TRUE(third->allSaved());
  EXPECT_EQ(third->getInt("TotalCoinsEarned", 0), 10200);
}

TEST_F(SqliteStoreTroubleTest, StoresInDifferentFoldersDoNotWaitForEachOther) {
  // Both stores are open at the same time and share one log, so the single check for problems at
  // the end covers both.
  auto a = SqliteStore::open(dir_ / "a" / "progress.db", log_);
  auto b = SqliteStore::open(dir_ / "b" / "progress.db", log_);
  a->setInt("SelectedLevel", 1);
  b->setInt("SelectedLevel", 2);
  EXPECT_TRUE(a->allSaved());
  EXPECT_TRUE(b->allSaved());
  EXPECT_FALSE(a->otherCopyRunning());
  EXPECT_FALSE(b->otherCopyRunning());
  EXPECT_TRUE(problems(log_).empty());
}

}  // namespace

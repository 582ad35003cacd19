// Progress store in an SQLite file: WAL journal, full sync, one committed transaction per write or
// batch, so a value is on disk by the time its setter returns. Trouble with the disk never costs a
// value: what the disk refuses is kept in memory and saved again once it can be.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/store/MemoryStore.h"
#include "engine/store/ProgressStore.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteStore final : public ProgressStore {
 public:
  // Schema version kept in the file's user_version; a later build migrates older files from it.
  static constexpr int kSchemaVersion = 1;
  // How often values the disk refused are tried again, in seconds of real time (besides every write).
  static constexpr double kRetrySeconds = 3.0;

  // Always returns a usable store.
  // - Only a file that is not a database of ours or is damaged (SQLite says "not a database" or
  //   "malformed", the integrity check fails, a foreign or newer layout, a directory or a dangling
  //   link in its place) is moved aside to "<file>.damaged-<n>" with its -wal and -shm; one warning
  //   names it, and a fresh file takes its place.
  // - Any other trouble (disk full, no permission, read-only file or folder, locked, I/O error)
  //   leaves the file as it is: the values that can be read are loaded, one error says progress
  //   cannot be saved right now, writes are kept in memory and retried (allSaved() is false).
  // - One writer per data directory: while another process holds the folder's lock this store loads
  //   the values and runs read-only for the whole run, with one warning saying so.
  // Creates missing parent directories. `log` must outlive the store.
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, Log& log);

  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override;
  void setInt(std::string_view key, std::int32_t value) override;
  float getFloat(std::string_view key, float fallback) const override;
  void setFloat(std::string_view key, float value) override;
  void commit(const ProgressBatch& batch) override;
  bool hasKey(std::string_view key) const override;
  std::vector<std::pair<std::string, std::string>> entries() const override;
  bool allSaved() const override { return allSaved_.load(); }
  std::string saveProblem() const override;

  // Retries refused values every kRetrySeconds of real time.
  void endFrame(Engine& engine) override;
  // Tries now to save everything still in memory only; returns allSaved().
  bool retryNow();

  const std::filesystem::path& file() const { return file_; }
  // True while a connection to the file is open for writing.
  bool savesToFile() const;
  // True when another process holds the data directory: this store never writes.
  bool otherCopyRunning() const { return otherCopy_; }

  struct DatabaseCloser {
    void operator()(sqlite3* db) const;
  };
  struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const;
  };
  using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;
  using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

  // Only open() creates stores; the tag keeps the constructor out of reach while allowing make_unique.
  struct Token {
    explicit Token() = default;
  };
  SqliteStore(Token, std::filesystem::path file, Log& log);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

 private:
  using Value = ProgressBatch::Value;

  // With mutex_ held: writes every pending value in one transaction, reconnecting first if needed.
  void flushLocked();
  bool reconnectLocked(std::string& problem);
  // Notes that values could not be saved; says so once per spell of trouble.
  void troubleLocked(const std::string& problem);
  std::string nameForLog() const;

  std::filesystem::path file_;
  Log& log_;
  // Reads are served from here: every value as the game last wrote it, saved or not.
  MemoryStore cache_;
  // Serialises writes, the pending values and the connection.
  mutable std::mutex mutex_;
  // Written but not yet in the file, in key order.
  std::map<std::string, Value, std::less<>> pending_;
  std::string problem_;
  std::atomic<bool> allSaved_{true};
  // Said in the log already for the current spell of trouble.
  bool troubleLogged_ = false;
  // False when writing could clobber progress this store never saw (the file could not be read, or
  // another copy owns the folder): then values stay in memory for the whole run.
  bool mayWrite_ = true;
  bool otherCopy_ = false;
  double lastRetry_ = 0.0;
  // The data directory, held with an exclusive advisory lock while this store may write; -1 when not.
  int folderLock_ = -1;
  // Declared before the statement so the statement is finalised first.
  DatabaseHandle db_;
  StatementHandle upsert_;
};

}  // namespace engine

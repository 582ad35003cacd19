// Progress store in an SQLite file: WAL journal, full sync, one committed transaction per write, so a
// value is on disk by the time its setter returns.
#pragma once

#include <cstdint>
#include <filesystem>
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

  // Always returns a usable store. A file that cannot be used (not a database, damaged, unreadable,
  // unknown layout, a directory in its place) is moved aside to "<file>.damaged-<n>" with its -wal and
  // -shm, one warning names it, and a fresh file takes its place. When no file can be written at all,
  // one error says so and the store keeps values in memory for this run (savesToFile() is false).
  // Creates missing parent directories. `log` must outlive the store.
  static std::unique_ptr<SqliteStore> open(const std::filesystem::path& file, Log& log);

  std::int32_t getInt(std::string_view key, std::int32_t fallback) const override;
  // A write that does not reach the disk logs an error naming the key; the value still holds for this run.
  void setInt(std::string_view key, std::int32_t value) override;
  float getFloat(std::string_view key, float fallback) const override;
  void setFloat(std::string_view key, float value) override;
  bool hasKey(std::string_view key) const override;
  std::vector<std::pair<std::string, std::string>> entries() const override;

  const std::filesystem::path& file() const { return file_; }
  bool savesToFile() const { return upsert_ != nullptr; }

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
  // Steps the bound write statement and reports a failure naming the key.
  void persist(std::string_view key, int bindResult);

  std::filesystem::path file_;
  Log& log_;
  // Reads are served from here; it also keeps values whose write failed, so the run stays consistent.
  MemoryStore cache_;
  // Serialises use of the shared prepared statement.
  std::mutex writeMutex_;
  // Declared before the statement so the statement is finalised first.
  DatabaseHandle db_;
  StatementHandle upsert_;
};

}  // namespace engine

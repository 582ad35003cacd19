// Opening, checking and moving aside the progress file, and the write path. Reads never touch SQLite:
// every value is loaded once at open and served from memory.
#include "engine/store/SqliteStore.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Long enough for a tool holding a write lock to finish, short enough not to stall a frame badly.
constexpr int kBusyTimeoutMs = 2000;
// A kept file per start-up with a damaged store; past this many, something else is wrong.
constexpr int kMaxKeptFiles = 1000;

constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";

// What to do with a file that could not be opened.
enum class Verdict {
  Unusable,     // its content or permissions are wrong: move it aside and start fresh
  Unavailable,  // a passing condition (locked, disk full, out of memory): leave the file alone
};

struct LoadedValue {
  std::string key;
  bool isInt = true;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
};

struct Attempt {
  Verdict verdict = Verdict::Unusable;
  std::string problem;
  SqliteStore::DatabaseHandle db;
  SqliteStore::StatementHandle upsert;
  std::vector<LoadedValue> values;
  std::vector<std::string> skippedRows;
};

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

Verdict classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_FULL:
    case SQLITE_INTERRUPT: return Verdict::Unavailable;
    default: return Verdict::Unusable;
  }
}

// SQLite says "disk I/O error" for every failing file operation; the extended code says which.
std::string_view ioStep(int rc) {
  switch (rc) {
    case SQLITE_IOERR_READ: return "reading";
    case SQLITE_IOERR_SHORT_READ: return "reading past the end of the file";
    case SQLITE_IOERR_WRITE: return "writing";
    case SQLITE_IOERR_FSYNC: return "syncing to disk";
    case SQLITE_IOERR_TRUNCATE: return "truncating";
    case SQLITE_IOERR_LOCK: return "locking";
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP: return "opening the -shm file";
    default: return {};
  }
}

std::string describe(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (const auto step = ioStep(rc); !step.empty()) text += " while " + std::string(step);
  // The OS reason ("Permission denied", "Is a directory") is what the player can act on. Only trust it
  // for file errors: SQLite leaves stale errno values from harmless probes behind.
  const int primary = rc & 0xff;
  if (db != nullptr && (primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR)) {
    if (const int sys = sqlite3_system_errno(db); sys != 0) {
      text += ": " + std::generic_category().message(sys);
    }
  }
  return text;
}

bool failed(Attempt& out, sqlite3* db, int rc) {
  out.verdict = classify(rc);
  out.problem = describe(db, rc);
  return false;
}

bool unusable(Attempt& out, std::string problem) {
  out.verdict = Verdict::Unusable;
  out.problem = std::move(problem);
  return false;
}

int prepare(sqlite3* db, const char* sql, SqliteStore::StatementHandle& out, unsigned flags = 0) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
  out.reset(raw);
  return rc;
}

// First column of the first row as text; empty when there is no row.
int queryText(sqlite3* db, const char* sql, std::string& result) {
  SqliteStore::StatementHandle statement;
  int rc = prepare(db, sql, statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  result.clear();
  if (rc == SQLITE_ROW) {
    if (const auto* text = sqlite3_column_text(statement.get(), 0))
      result = reinterpret_cast<const char*>(text);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int queryInt(sqlite3* db, const char* sql, std::int64_t& result) {
  SqliteStore::StatementHandle statement;
  int rc = prepare(db, sql, statement);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(statement.get());
  result = rc == SQLITE_ROW ? sqlite3_column_int64(statement.get(), 0) : 0;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// The table must be exactly ours: an INSERT OR REPLACE into a table without the key as primary key
// would pile up rows instead of replacing them.
bool hasExpectedLayout(sqlite3* db, int& rc) {
  SqliteStore::StatementHandle statement;
  rc = prepare(db, "SELECT name, pk FROM pragma_table_info('progress') ORDER BY cid", statement);
  if (rc != SQLITE_OK) return false;
  constexpr std::pair<std::string_view, int> kColumns[] = {{"key", 1}, {"kind", 0}, {"value", 0}};
  std::size_t index = 0;
  bool matches = true;
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
    const int pk = sqlite3_column_int(statement.get(), 1);
    if (index >= std::size(kColumns) || name == nullptr || kColumns[index].first != name ||
        kColumns[index].second != pk) {
      matches = false;
    }
    ++index;
  }
  if (rc != SQLITE_DONE) return false;
  rc = SQLITE_OK;
  return matches && index == std::size(kColumns);
}

bool createSchema(sqlite3* db, int& rc) {
  const std::string sql =
      "BEGIN IMMEDIATE;"
      // No type on `value`: any declared type would give it an affinity that turns 2.0 into 2.
      "CREATE TABLE IF NOT EXISTS progress(key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value) "
      "WITHOUT ROWID;"
      "PRAGMA user_version = " +
      std::to_string(SqliteStore::kSchemaVersion) + ";COMMIT;";
  rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  return rc == SQLITE_OK;
}

// Reads one row; returns an explanation when the row cannot be a value of ours.
std::string readRow(sqlite3_stmt* row, LoadedValue& value) {
  const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
  if (key == nullptr) return "a row without a key";
  value.key.assign(key, static_cast<std::size_t>(sqlite3_column_bytes(row, 0)));
  const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(row, 1));
  const std::string_view kind = kindText != nullptr ? kindText : "";
  const int type = sqlite3_column_type(row, 2);
  if (kind == kKindInt) {
    const std::int64_t stored = sqlite3_column_int64(row, 2);
    if (type != SQLITE_INTEGER || stored < std::numeric_limits<std::int32_t>::min() ||
        stored > std::numeric_limits<std::int32_t>::max()) {
      return "\"" + value.key + "\": stored value is not a 32-bit integer";
    }
    value.isInt = true;
    value.intValue = static_cast<std::int32_t>(stored);
    return {};
  }
  if (kind == kKindFloat) {
    value.isInt = false;
    // SQLite stores NaN as NULL.
    if (type == SQLITE_NULL) {
      value.floatValue = std::numeric_limits<float>::quiet_NaN();
      return {};
    }
    const double stored = sqlite3_column_double(row, 2);
    if ((type != SQLITE_FLOAT && type != SQLITE_INTEGER) ||
        (std::isfinite(stored) &&
         std::fabs(stored) > static_cast<double>(std::numeric_limits<float>::max()))) {
      return "\"" + value.key + "\": stored value is not a 32-bit float";
    }
    value.floatValue = static_cast<float>(stored);
    return {};
  }
  return "\"" + value.key + "\": unknown kind \"" + std::string(kind) + "\"";
}

// Opens and checks the file, creating the schema in a new or empty file. Fills `out` on success; on
// failure leaves the file closed and says why in out.problem.
bool connect(const fs::path& file, Attempt& out) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteStore::DatabaseHandle db(raw);
  if (rc != SQLITE_OK) return failed(out, db.get(), rc);
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  // Until the file has passed its checks, closing must not fold a WAL into it: a file we move aside
  // should stay as we found it.
  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  if (sqlite3_db_readonly(db.get(), "main") == 1) return unusable(out, "the file is read-only");

  std::string text;
  if (rc = queryText(db.get(), "PRAGMA quick_check", text); rc != SQLITE_OK) return failed(out, db.get(), rc);
  if (text != "ok") return unusable(out, "integrity check failed: " + text);

  // Everything up to the layout check only reads, so a file that fails it is kept exactly as found.
  std::int64_t version = 0;
  if (rc = queryInt(db.get(), "PRAGMA user_version", version); rc != SQLITE_OK)
    return failed(out, db.get(), rc);
  bool fresh = false;
  if (version == 0) {
    std::int64_t tables = 0;
    if (rc = queryInt(db.get(), "SELECT count(*) FROM sqlite_master", tables); rc != SQLITE_OK) {
      return failed(out, db.get(), rc);
    }
    if (tables != 0) return unusable(out, "it holds other tables and no progress format version");
    fresh = true;
  } else if (version > SqliteStore::kSchemaVersion) {
    return unusable(out, "written by a newer version of the game: format " + std::to_string(version) +
                             ", this build reads up to " + std::to_string(SqliteStore::kSchemaVersion));
  } else if (version < 0) {
    return unusable(out, "unknown format version " + std::to_string(version));
  }
  // Format 1 is the first; migrations from older formats go here when a later build changes the layout.
  if (!fresh && !hasExpectedLayout(db.get(), rc)) {
    if (rc != SQLITE_OK) return failed(out, db.get(), rc);
    return unusable(out,
                    "its progress table does not have the columns key, kind, value with key as primary key");
  }

  if (rc = queryText(db.get(), "PRAGMA journal_mode = WAL", text); rc != SQLITE_OK) {
    return failed(out, db.get(), rc);
  }
  if (text != "wal") return unusable(out, "cannot use a WAL journal, journal mode stays \"" + text + "\"");
  if (rc = sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    return failed(out, db.get(), rc);
  }
  if (fresh && !createSchema(db.get(), rc)) return failed(out, db.get(), rc);

  SqliteStore::StatementHandle select;
  if (rc = prepare(db.get(), "SELECT key, kind, value FROM progress", select); rc != SQLITE_OK) {
    return failed(out, db.get(), rc);
  }
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    LoadedValue value;
    if (std::string problem = readRow(select.get(), value); !problem.empty()) {
      out.skippedRows.push_back(std::move(problem));
    } else {
      out.values.push_back(std::move(value));
    }
  }
  if (rc != SQLITE_DONE) return failed(out, db.get(), rc);
  select.reset();

  SqliteStore::StatementHandle upsert;
  rc = prepare(db.get(), "INSERT OR REPLACE INTO progress(key, kind, value) VALUES(?1, ?2, ?3)", upsert,
               SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return failed(out, db.get(), rc);

  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  out.db = std::move(db);
  out.upsert = std::move(upsert);
  return true;
}

bool pathExists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

fs::path withSuffix(fs::path path, std::string_view suffix) {
  path += suffix;
  return path;
}

// Renames the file and its journal companions to the first free "<file>.damaged-<n>". A companion
// that cannot be renamed is deleted, since a stale WAL would be replayed into the fresh file.
bool moveAside(const fs::path& file, fs::path& aside, std::string& error) {
  constexpr std::string_view kCompanions[] = {"-wal", "-shm"};
  for (int n = 1; n <= kMaxKeptFiles; ++n) {
    const fs::path candidate = withSuffix(file, ".damaged-" + std::to_string(n));
    bool taken = pathExists(candidate);
    for (const auto companion : kCompanions) taken = taken || pathExists(withSuffix(candidate, companion));
    if (taken) continue;

    std::error_code ec;
    fs::rename(file, candidate, ec);
    if (ec) {
      error = ec.message();
      return false;
    }
    for (const auto companion : kCompanions) {
      const fs::path side = withSuffix(file, companion);
      if (!pathExists(side)) continue;
      fs::rename(side, withSuffix(candidate, companion), ec);
      if (!ec) continue;
      std::error_code removeError;
      fs::remove(side, removeError);
      if (removeError) {
        error = "its " + std::string(companion) + " file: " + ec.message();
        return false;
      }
    }
    aside = candidate;
    return true;
  }
  error = "there are already " + std::to_string(kMaxKeptFiles) + " kept damaged files";
  return false;
}

}  // namespace

void SqliteStore::DatabaseCloser::operator()(sqlite3* db) const {
  sqlite3_close_v2(db);
}

void SqliteStore::StatementFinalizer::operator()(sqlite3_stmt* statement) const {
  sqlite3_finalize(statement);
}

SqliteStore::SqliteStore(Token, std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) {}

SqliteStore::~SqliteStore() = default;

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file, Log& log) {
  auto store = std::make_unique<SqliteStore>(Token{}, file, log);
  const std::string name = "progress store " + quoted(file);
  const std::string notSaved = "; progress will not be saved this run";

  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
      log.error(name + " cannot be created: its folder " + quoted(file.parent_path()) + " cannot be made (" +
                ec.message() + ")" + notSaved);
      return store;
    }
  }

  const bool existed = pathExists(file);
  bool createdHere = false;
  if (!existed) {
    // Making the empty file here gets the OS's own reason when that is impossible; SQLite's would be a
    // generic "unable to open". An empty file is a new database to SQLite.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int openError = fd < 0 ? errno : 0;
    if (fd < 0 && openError != EEXIST) {
      log.error(name + " cannot be created (" + std::generic_category().message(openError) + ")" + notSaved);
      return store;
    }
    if (fd >= 0) {
      ::close(fd);
      createdHere = true;
    }
  }
  Attempt attempt;
  std::string warning;
  if (!connect(file, attempt)) {
    if (!existed) {
      log.error(name + " cannot be created (" + attempt.problem + ")" + notSaved);
      std::error_code ec;
      if (createdHere) fs::remove(file, ec);
      return store;
    }
    if (attempt.verdict == Verdict::Unavailable) {
      log.error(name + " cannot be used now (" + attempt.problem + "); the file is left as it is" + notSaved);
      return store;
    }
    fs::path aside;
    std::string moveError;
    if (!moveAside(file, aside, moveError)) {
      log.error(name + " is unusable (" + attempt.problem + ") and cannot be moved aside (" + moveError +
                ")" + notSaved);
      return store;
    }
    const std::string problem = attempt.problem;
    attempt = Attempt{};
    if (!connect(file, attempt)) {
      log.error(name + " is unusable (" + problem + "); kept it as " + quoted(aside) +
                ", but a new file cannot be created (" + attempt.problem + ")" + notSaved);
      return store;
    }
    warning = name + " is unusable (" + problem + "); kept it as " + quoted(aside) +
              " and started with fresh progress";
  }

  store->db_ = std::move(attempt.db);
  store->upsert_ = std::move(attempt.upsert);
  for (const auto& value : attempt.values) {
    if (value.isInt) {
      store->cache_.setInt(value.key, value.intValue);
    } else {
      store->cache_.setFloat(value.key, value.floatValue);
    }
  }
  if (!warning.empty()) log.warning(warning);
  for (const auto& row : attempt.skippedRows) {
    std::string line = name;
    line += ": ignoring ";
    line += row;
    log.warning(line);
  }
  return store;
}

std::int32_t SqliteStore::getInt(std::string_view key, std::int32_t fallback) const {
  return cache_.getInt(key, fallback);
}

float SqliteStore::getFloat(std::string_view key, float fallback) const {
  return cache_.getFloat(key, fallback);
}

bool SqliteStore::hasKey(std::string_view key) const {
  return cache_.hasKey(key);
}

std::vector<std::pair<std::string, std::string>> SqliteStore::entries() const {
  return cache_.entries();
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
  std::lock_guard lock(writeMutex_);
  if (upsert_) {
    int rc = sqlite3_bind_text(upsert_.get(), 2, kKindInt, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int(upsert_.get(), 3, value);
    persist(key, rc);
  }
  cache_.setInt(key, value);
}

void SqliteStore::setFloat(std::string_view key, float value) {
  std::lock_guard lock(writeMutex_);
  if (upsert_) {
    int rc = sqlite3_bind_text(upsert_.get(), 2, kKindFloat, -1, SQLITE_STATIC);
    if (rc == SQLITE_OK) {
      rc = std::isnan(value) ? sqlite3_bind_null(upsert_.get(), 3)
                             : sqlite3_bind_double(upsert_.get(), 3, static_cast<double>(value));
    }
    persist(key, rc);
  }
  cache_.setFloat(key, value);
}

void SqliteStore::persist(std::string_view key, int bindResult) {
  sqlite3_stmt* statement = upsert_.get();
  int rc = bindResult;
  if (rc == SQLITE_OK) {
    rc = key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
             ? SQLITE_TOOBIG
             : sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  }
  std::string problem;
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE) problem = describe(db_.get(), rc);
  } else {
    problem = sqlite3_errstr(rc);
  }
  sqlite3_reset(statement);
  // The key binding points into the caller's string; drop it before that string goes away.
  sqlite3_clear_bindings(statement);
  if (rc == SQLITE_DONE) return;
  log_.error("progress store " + quoted(file_) + ": could not save \"" + std::string(key) + "\" (" + problem +
             "); the value holds for this run only");
}

}  // namespace engine

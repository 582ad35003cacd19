// Opening, checking and moving aside the progress file, the folder lock, and the write path with its
// retries. Reads never touch SQLite: every value is loaded once at open and served from memory.
#include "engine/store/SqliteStore.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Engine.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Long enough for a tool holding a write lock to finish a short job, short enough not to stall a frame
// badly; a longer lock only means the write is retried a few seconds later.
constexpr int kBusyTimeoutMs = 500;
// A kept file per start-up with a damaged store; past this many, something else is wrong.
constexpr int kMaxKeptFiles = 1000;

constexpr const char* kKindInt = "int";
constexpr const char* kKindFloat = "float";

// What to do with a file that could not be opened.
enum class Verdict {
  Damaged,  // not a database of ours, or broken inside: move it aside and start fresh
  Trouble,  // anything else (disk full, permissions, read-only, locked, I/O): never touch the file
};

struct LoadedValue {
  std::string key;
  bool isInt = true;
  std::int32_t intValue = 0;
  float floatValue = 0.0f;
};

struct Attempt {
  Verdict verdict = Verdict::Trouble;
  std::string problem;
  SqliteStore::DatabaseHandle db;
  SqliteStore::StatementHandle upsert;
  std::vector<LoadedValue> values;
  std::vector<std::string> skippedRows;
};

std::string quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// Only SQLite's own word that the bytes are wrong counts as damage. Every other code is about the
// disk, the permissions or another process, and moving the file aside for it would hide intact
// progress.
Verdict classify(int rc) {
  switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return Verdict::Damaged;
    default: return Verdict::Trouble;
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

bool damaged(Attempt& out, std::string problem) {
  out.verdict = Verdict::Damaged;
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
  if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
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

// Checks the file and reads every value of ours. `fresh` comes back true for a file without our
// table yet (new or empty). Reads only: a file that fails is kept exactly as found.
bool checkAndLoad(sqlite3* db, Attempt& out, bool& fresh) {
  std::string text;
  int rc = queryText(db, "PRAGMA quick_check", text);
  if (rc != SQLITE_OK) return failed(out, db, rc);
  if (text != "ok") return damaged(out, "integrity check failed: " + text);

  std::int64_t version = 0;
  if (rc = queryInt(db, "PRAGMA user_version", version); rc != SQLITE_OK) return failed(out, db, rc);
  fresh = false;
  if (version == 0) {
    std::int64_t tables = 0;
    if (rc = queryInt(db, "SELECT count(*) FROM sqlite_master", tables); rc != SQLITE_OK) {
      return failed(out, db, rc);
    }
    if (tables != 0) return damaged(out, "it holds other tables and no progress format version");
    fresh = true;
    return true;
  }
  if (version > SqliteStore::kSchemaVersion) {
    return damaged(out, "written by a newer version of the game: format " + std::to_string(version) +
                            ", this build reads up to " + std::to_string(SqliteStore::kSchemaVersion));
  }
  if (version < 0) return damaged(out, "unknown format version " + std::to_string(version));
  // Format 1 is the first; migrations from older formats go here when a later build changes the layout.
  if (!hasExpectedLayout(db, rc)) {
    if (rc != SQLITE_OK) return failed(out, db, rc);
    return damaged(out,
                   "its progress table does not have the columns key, kind, value with key as primary key");
  }

  SqliteStore::StatementHandle select;
  if (rc = prepare(db, "SELECT key, kind, value FROM progress", select); rc != SQLITE_OK) {
    return failed(out, db, rc);
  }
  out.values.clear();
  out.skippedRows.clear();
  while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
    LoadedValue value;
    if (std::string problem = readRow(select.get(), value); !problem.empty()) {
      out.skippedRows.push_back(std::move(problem));
    } else {
      out.values.push_back(std::move(value));
    }
  }
  if (rc != SQLITE_DONE) return failed(out, db, rc);
  return true;
}

// Whatever stands at the path that SQLite would misread as a passing open failure.
bool damagedPlace(const fs::path& file, Attempt& out) {
  std::error_code ec;
  const auto link = fs::symlink_status(file, ec);
  if (ec || !fs::exists(link)) return false;
  const auto target = fs::status(file, ec);
  if (fs::is_symlink(link) && !fs::exists(target)) {
    damaged(out, "a link to a file that does not exist");
    return true;
  }
  if (fs::is_directory(target)) {
    damaged(out, "a directory is in its place");
    return true;
  }
  return false;
}

SqliteStore::DatabaseHandle openDatabase(const std::string& name, int flags, int& rc) {
  sqlite3* raw = nullptr;
  rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
  SqliteStore::DatabaseHandle db(raw);
  if (db) {
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    // Until the file has passed its checks, closing must not fold a WAL into it: a file we move aside
    // or only read should stay as we found it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  }
  return db;
}

// Opens the file for writing, checks it, loads it and creates the schema in a new or empty file.
// Fills `out` on success; on failure leaves the file closed and says why in out.problem.
bool connect(const fs::path& file, Attempt& out) {
  if (damagedPlace(file, out)) return false;
  int rc = SQLITE_OK;
  auto db = openDatabase(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc);
  if (rc != SQLITE_OK) return failed(out, db.get(), rc);
  // Before any read: reading a WAL file would create its -shm and -wal with the file's read-only mode.
  if (sqlite3_db_readonly(db.get(), "main") == 1) {
    out.verdict = Verdict::Trouble;
    out.problem = "the file is read-only";
    return false;
  }
  bool fresh = false;
  if (!checkAndLoad(db.get(), out, fresh)) return false;

  std::string text;
  if (rc = queryText(db.get(), "PRAGMA journal_mode = WAL", text); rc != SQLITE_OK) {
    return failed(out, db.get(), rc);
  }
  if (text != "wal") {
    out.verdict = Verdict::Trouble;
    out.problem = "cannot use a WAL journal, journal mode stays \"" + text + "\"";
    return false;
  }
  if (rc = sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
    return failed(out, db.get(), rc);
  }
  if (fresh && !createSchema(db.get(), rc)) return failed(out, db.get(), rc);

  SqliteStore::StatementHandle upsert;
  rc = prepare(db.get(), "INSERT OR REPLACE INTO progress(key, kind, value) VALUES(?1, ?2, ?3)", upsert,
               SQLITE_PREPARE_PERSISTENT);
  if (rc != SQLITE_OK) return failed(out, db.get(), rc);

  sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  out.db = std::move(db);
  out.upsert = std::move(upsert);
  return true;
}

bool hasJournal(const fs::path& file) {
  std::error_code ec;
  fs::path wal = file;
  wal += "-wal";
  const auto size = fs::file_size(wal, ec);
  return !ec && size > 0;
}

// Reads the values of a file that cannot be opened for writing, changing nothing. Tries, in turn: when
// there is no journal to miss, the file's bytes as they are (a read-only file or folder); an
// exclusive-mode connection (needs no -shm, so it reads a full disk, WAL included); a plain read-only
// one (another copy running). `shared`: another process may be connected and writing, so only the
// plain read-only connection is safe.
bool readOnly(const fs::path& file, Attempt& out, bool shared) {
  std::error_code ec;
  if (!fs::exists(file, ec)) {
    out.values.clear();
    return true;
  }
  Attempt tried;
  bool fresh = false;
  int rc = SQLITE_OK;
  auto take = [&] {
    out.values = std::move(tried.values);
    out.skippedRows = std::move(tried.skippedRows);
    return true;
  };
  // Without a journal the file's bytes are all there is, and reading them creates nothing beside it;
  // not while another process may be writing it, though.
  if (!shared && !hasJournal(file)) {
    std::string name = "file:";
    for (const char c : file.string()) {
      if (c == '%' || c == '?' || c == '#') {
        constexpr char kHex[] = "0123456789ABCDEF";
        name += '%';
        name += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
        name += kHex[static_cast<unsigned char>(c) & 0xf];
      } else {
        name += c;
      }
    }
    name += "?immutable=1";
    auto db = openDatabase(name, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, rc);
    if (rc == SQLITE_OK && checkAndLoad(db.get(), tried, fresh)) return take();
    if (tried.verdict == Verdict::Damaged) {
      out.verdict = Verdict::Damaged;
      out.problem = tried.problem;
      return false;
    }
  }
  if (!shared) {
    auto db = openDatabase(file.string(), SQLITE_OPEN_READWRITE, rc);
    if (rc == SQLITE_OK && sqlite3_db_readonly(db.get(), "main") == 0 &&
        sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK &&
        checkAndLoad(db.get(), tried, fresh)) {
      return take();
    }
  }
  {
    auto db = openDatabase(file.string(), SQLITE_OPEN_READONLY, rc);
    if (rc == SQLITE_OK && checkAndLoad(db.get(), tried, fresh)) return take();
    if (rc != SQLITE_OK) failed(tried, db.get(), rc);
  }
  out.verdict = tried.verdict;
  out.problem = tried.problem;
  return false;
}

// A read of a read-only file may have left -wal and -shm with its read-only mode; once the file may
// be written again they must be too. Only the owner's write bit is added, nothing is removed.
void makeCompanionsWritable(const fs::path& file) {
  if (::access(file.c_str(), W_OK) != 0) return;
  for (const char* companion : {"-wal", "-shm"}) {
    fs::path side = file;
    side += companion;
    if (::access(side.c_str(), F_OK) == 0 && ::access(side.c_str(), W_OK) != 0) {
      std::error_code ec;
      fs::permissions(side, fs::perms::owner_write, fs::perm_options::add, ec);
    }
  }
}

// The data directory's lock: one process at a time writes a progress file. flock, not SQLite's own
// locks, so that other readers (tools, the second copy) still see the values.
enum class FolderLock { Held, TakenByOther, Unavailable };

FolderLock lockFolder(const fs::path& folder, int& fd) {
  fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FolderLock::Unavailable;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return FolderLock::Held;
  const int error = errno;
  ::close(fd);
  fd = -1;
  return error == EWOULDBLOCK ? FolderLock::TakenByOther : FolderLock::Unavailable;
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

SqliteStore::~SqliteStore() {
  {
    std::lock_guard lock(mutex_);
    if (!pending_.empty() && mayWrite_) flushLocked();
    if (!pending_.empty()) {
      std::string keys;
      for (const auto& [key, value] : pending_) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
      log_.error(nameForLog() + ": closing with values that never reached the file: " + keys);
    }
  }
  upsert_.reset();
  db_.reset();
  if (folderLock_ >= 0) ::close(folderLock_);
}

std::string SqliteStore::nameForLog() const {
  return "progress store " + quoted(file_);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& file, Log& log) {
  auto store = std::make_unique<SqliteStore>(Token{}, file, log);
  SqliteStore& s = *store;
  const std::string name = s.nameForLog();
  const std::string playsOn =
      "; progress cannot be saved right now: the game plays on from memory and saves when it can";
  auto fallBack = [&](const std::string& line, std::string problem) {
    log.error(line);
    s.problem_ = std::move(problem);
    s.allSaved_ = false;
    s.troubleLogged_ = true;
  };
  auto keep = [&](const Attempt& attempt) {
    for (const auto& value : attempt.values) {
      if (value.isInt) {
        s.cache_.setInt(value.key, value.intValue);
      } else {
        s.cache_.setFloat(value.key, value.floatValue);
      }
    }
    for (const auto& row : attempt.skippedRows) log.warning(name + ": ignoring " + row);
  };

  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (file.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
      fallBack(name + " cannot be created: its folder " + quoted(folder) + " cannot be made (" +
                   ec.message() + ")" + playsOn,
               "its folder cannot be made");
      return store;
    }
  }

  if (lockFolder(folder, s.folderLock_) == FolderLock::TakenByOther) {
    s.otherCopy_ = true;
    s.mayWrite_ = false;
    s.allSaved_ = false;
    s.troubleLogged_ = true;
    s.problem_ = "another copy of the game is using this data directory";
    Attempt attempt;
    const bool read = readOnly(file, attempt, true);
    log.warning(name + ": another copy of the game is using the data directory " + quoted(folder) +
                "; this copy runs read-only and its progress will not be saved" +
                (read ? std::string() : " (nor can it read the file: " + attempt.problem + ")"));
    if (read) keep(attempt);
    return store;
  }

  const bool existed = pathExists(file);
  std::error_code sizeError;
  const bool wasEmpty =
      existed && fs::is_regular_file(file, sizeError) && fs::file_size(file, sizeError) == 0;
  bool createdHere = false;
  if (!existed) {
    // Making the empty file here gets the OS's own reason when that is impossible; SQLite's would be a
    // generic "unable to open". An empty file is a new database to SQLite.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int openError = fd < 0 ? errno : 0;
    if (fd < 0 && openError != EEXIST) {
      const std::string reason = std::generic_category().message(openError);
      fallBack(name + " cannot be created (" + reason + ")" + playsOn, reason);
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
      std::error_code ec;
      if (createdHere) fs::remove(file, ec);
      fallBack(name + " cannot be created (" + attempt.problem + ")" + playsOn, attempt.problem);
      return store;
    }
    Attempt read;
    const bool readable = attempt.verdict == Verdict::Trouble && readOnly(file, read, false);
    if (attempt.verdict == Verdict::Trouble && !readable && read.verdict == Verdict::Damaged) {
      // It could not be written, and reading it shows it is damaged as well.
      attempt.verdict = Verdict::Damaged;
      attempt.problem = read.problem;
    } else if (attempt.verdict == Verdict::Trouble) {
      if (readable) {
        keep(read);
        fallBack(
            name + " cannot be written now (" + attempt.problem + "); the file is left as it is" + playsOn,
            attempt.problem);
      } else {
        // Values it never saw must not be written over the ones in the file.
        s.mayWrite_ = false;
        fallBack(name + " cannot be read now (" + attempt.problem +
                     "); the file is left as it is, and progress cannot be saved right now: this run "
                     "starts from defaults and saves nothing",
                 attempt.problem);
      }
      return store;
    }
    fs::path aside;
    std::string moveError;
    if (!moveAside(file, aside, moveError)) {
      s.mayWrite_ = false;
      fallBack(name + " is unusable (" + attempt.problem + ") and cannot be moved aside (" + moveError +
                   "); progress cannot be saved right now: this run starts from defaults and saves nothing",
               "the damaged file cannot be moved aside");
      return store;
    }
    const std::string problem = attempt.problem;
    attempt = Attempt{};
    if (!connect(file, attempt)) {
      fallBack(name + " is unusable (" + problem + "); kept it as " + quoted(aside) +
                   ", but a new file cannot be created (" + attempt.problem + ")" + playsOn,
               attempt.problem);
      return store;
    }
    warning = name + " is unusable (" + problem + "); kept it as " + quoted(aside) +
              " and started with fresh progress";
  } else if (wasEmpty) {
    warning = name + " is an empty file (0 bytes); starting with fresh progress";
  }

  s.db_ = std::move(attempt.db);
  s.upsert_ = std::move(attempt.upsert);
  if (!warning.empty()) log.warning(warning);
  keep(attempt);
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

std::string SqliteStore::saveProblem() const {
  std::lock_guard lock(mutex_);
  return allSaved_ ? std::string() : problem_;
}

bool SqliteStore::savesToFile() const {
  std::lock_guard lock(mutex_);
  return db_ != nullptr;
}

void SqliteStore::setInt(std::string_view key, std::int32_t value) {
  commit(ProgressBatch().setInt(key, value));
}

void SqliteStore::setFloat(std::string_view key, float value) {
  commit(ProgressBatch().setFloat(key, value));
}

void SqliteStore::commit(const ProgressBatch& batch) {
  if (batch.empty()) return;
  std::lock_guard lock(mutex_);
  cache_.commit(batch);
  for (const auto& write : batch.writes()) {
    const auto it = pending_.find(write.key);
    if (it != pending_.end()) {
      it->second = write.value;
    } else {
      pending_.emplace(write.key, write.value);
    }
  }
  flushLocked();
}

bool SqliteStore::retryNow() {
  std::lock_guard lock(mutex_);
  flushLocked();
  return allSaved_;
}

void SqliteStore::endFrame(Engine& engine) {
  if (allSaved_ || !mayWrite_) return;
  const double now = engine.time().realtimeSinceStartup();
  if (now - lastRetry_ < kRetrySeconds) return;
  lastRetry_ = now;
  retryNow();
}

bool SqliteStore::reconnectLocked(std::string& problem) {
  std::error_code ec;
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  if (ec) {
    problem = "its folder cannot be made: " + ec.message();
    return false;
  }
  if (folderLock_ < 0) {
    const auto lock = lockFolder(file_.has_parent_path() ? file_.parent_path() : fs::path("."), folderLock_);
    if (lock == FolderLock::TakenByOther) {
      // Someone else writes here now; their values must win over ours.
      mayWrite_ = false;
      otherCopy_ = true;
      problem = "another copy of the game is using this data directory";
      return false;
    }
  }
  makeCompanionsWritable(file_);
  Attempt attempt;
  // A file that turns out damaged now is left for the next start to deal with; mid-run, nothing moves.
  if (!connect(file_, attempt)) {
    problem = attempt.problem;
    return false;
  }
  db_ = std::move(attempt.db);
  upsert_ = std::move(attempt.upsert);
  return true;
}

void SqliteStore::flushLocked() {
  if (!mayWrite_) {
    troubleLocked(problem_);
    return;
  }
  std::string problem;
  if (!db_ && !reconnectLocked(problem)) {
    troubleLocked(problem);
    return;
  }
  if (pending_.empty()) {
    troubleLocked({});
    return;
  }
  sqlite3* db = db_.get();
  sqlite3_stmt* statement = upsert_.get();
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
    const std::string& key = it->first;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) {
      rc = sqlite3_bind_text(statement, 2, kKindInt, -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) rc = sqlite3_bind_int(statement, 3, *i);
    } else {
      const float f = std::get<float>(it->second);
      rc = sqlite3_bind_text(statement, 2, kKindFloat, -1, SQLITE_STATIC);
      if (rc == SQLITE_OK) {
        rc = std::isnan(f) ? sqlite3_bind_null(statement, 3)
                           : sqlite3_bind_double(statement, 3, static_cast<double>(f));
      }
    }
    if (rc == SQLITE_OK) {
      rc = key.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? SQLITE_TOOBIG
               : sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_reset(statement);
    // The key binding points into the map's string; drop it before that string goes away.
    sqlite3_clear_bindings(statement);
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    problem = describe(db, rc);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    troubleLocked(problem);
    return;
  }
  pending_.clear();
  troubleLocked({});
}

void SqliteStore::troubleLocked(const std::string& problem) {
  if (problem.empty() && pending_.empty() && db_ && mayWrite_) {
    if (!allSaved_ && troubleLogged_) log_.info(nameForLog() + ": progress is saved again, nothing was lost");
    allSaved_ = true;
    troubleLogged_ = false;
    problem_.clear();
    return;
  }
  if (!problem.empty()) problem_ = problem;
  allSaved_ = false;
  if (troubleLogged_) return;
  troubleLogged_ = true;
  std::string keys;
  for (const auto& [key, value] : pending_) keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
  log_.error(nameForLog() + ": could not save " + keys + " (" + problem_ +
             "); progress cannot be saved right now: the values hold in memory and are saved as soon as "
             "the disk takes them");
}

}  // namespace engine

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/prefs_store.h"

namespace dh {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Files SQLite keeps beside a database. They travel with a damaged file when it is moved aside,
// since the newest part of its contents may be in them.
constexpr const char* kSidecarSuffixes[] = {"-wal", "-shm", "-journal"};

// Only another copy of the game holds the write lock, and only for the few milliseconds of its
// own commit; waiting longer would only stall the frame that commits.
constexpr int kBusyTimeoutMs = 100;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs ("
    " key TEXT NOT NULL PRIMARY KEY COLLATE BINARY,"
    " value INTEGER NOT NULL CHECK (value BETWEEN -2147483648 AND 2147483647)"
    ") WITHOUT ROWID";

std::string ErrnoText(int err) {
    return std::error_code(err, std::generic_category()).message();
}

bool NameTaken(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool SameWord(const char* text, std::string_view word) {
    if (text == nullptr) return false;
    const std::string_view got(text);
    if (got.size() != word.size()) return false;
    for (size_t i = 0; i < got.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(got[i]) != lower(word[i])) return false;
    }
    return true;
}

// SQLite's integrity report spans several lines; the engine log takes one line per event.
std::string OneLine(std::string_view text) {
    constexpr size_t kMaxLength = 160;
    std::string line;
    for (const char c : text) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ';
        if (blank) {
            if (!line.empty() && line.back() != ' ') line.push_back(' ');
        } else {
            line.push_back(c);
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.size() > kMaxLength) line = line.substr(0, kMaxLength) + "...";
    return line;
}

// mkdir -p for the directory holding `path`; new directories are private to the player.
std::optional<std::string> MakeParentDirs(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    const std::string dir = path.substr(0, slash);
    size_t pos = 0;
    do {
        pos = dir.find('/', pos + 1);
        const std::string prefix = dir.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) == 0) {
            // The umask may have taken more than the group and world bits.
            ::chmod(prefix.c_str(), 0700);
            continue;
        }
        if (errno != EEXIST) return "cannot create " + prefix + ": " + ErrnoText(errno);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return prefix + " is not a directory";
    } while (pos != std::string::npos);
    return std::nullopt;
}

// Creates the file ourselves so it is 0600 from its first instant; SQLite would make it 0644, and
// gives its -wal and -shm files the mode of the database.
std::optional<std::string> EnsureFile(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return "it is not a regular file";
        return std::nullopt;
    }
    if (errno != ENOENT) return ErrnoText(errno);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return std::nullopt;  // another copy of the game got there first
        return "cannot create the file: " + ErrnoText(errno);
    }
    ::fchmod(fd, 0600);
    ::close(fd);
    return std::nullopt;
}

// Renames `path` and its sidecars to the first free `<path>.corrupt[.N]`; fills `aside`.
std::optional<std::string> MoveAside(const std::string& path, std::string& aside) {
    constexpr int kMaxAsides = 1000;
    int n = 0;
    for (;; ++n) {
        aside = path + ".corrupt";
        if (n > 0) aside.append(".").append(std::to_string(n));
        if (!NameTaken(aside)) break;
        if (n == kMaxAsides) return "too many " + path + ".corrupt files already";
    }
    if (::rename(path.c_str(), aside.c_str()) != 0) return "cannot rename it: " + ErrnoText(errno);
    for (const char* suffix : kSidecarSuffixes) {
        const std::string from = path + suffix;
        if (!NameTaken(from)) continue;
        if (::rename(from.c_str(), (aside + suffix).c_str()) == 0) continue;
        if (::unlink(from.c_str()) != 0) return "cannot move " + from + ": " + ErrnoText(errno);
    }
    return std::nullopt;
}

// This SQLite build reads names that start with "file:" as URIs.
std::string SqliteFileName(const std::string& path) {
    return path.starts_with("file:") ? "./" + path : path;
}

// Steps to the end and leaves the statement ready for its next use.
int Run(sqlite3_stmt* stmt) {
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
}

int Prepare(sqlite3* db, const char* sql, Statement& out, unsigned flags = 0) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, flags, &raw, nullptr);
    out.reset(raw);
    return rc;
}

enum class Failure { kUnreadable, kUnusable };
struct OpenError {
    Failure kind;
    std::string reason;
};

class SqlitePrefStore final : public PrefStore {
public:
    SqlitePrefStore(std::string path, Log& log) : path_(std::move(path)), log_(log) {}

    std::optional<OpenError> Connect();
    size_t KeysLoaded() const { return keys_loaded_; }

    int32_t GetInt(const std::string& key, int32_t fallback) const override {
        return values_.GetInt(key, fallback);
    }
    std::optional<int32_t> Find(const std::string& key) const override { return values_.Find(key); }
    bool HasKey(const std::string& key) const override { return values_.HasKey(key); }
    std::vector<std::string> Keys() const override { return values_.Keys(); }

    void SetInt(const std::string& key, int32_t value) override {
        // A key that is not dirty holds what the file holds, so an equal write changes nothing;
        // coin displays re-set their totals far more often than they change.
        if (values_.Find(key) == value) return;
        values_.SetInt(key, value);
        dirty_.insert(key);
    }

    void DeleteAll() override {
        values_.DeleteAll();
        dirty_.clear();
        delete_pending_ = true;
    }

    void Commit() override;

private:
    OpenError Fail(int rc) const {
        const bool damaged = (rc & 0xff) == SQLITE_NOTADB || (rc & 0xff) == SQLITE_CORRUPT;
        return {damaged ? Failure::kUnreadable : Failure::kUnusable,
                db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(rc)};
    }
    std::optional<OpenError> CheckShape(bool& needs_table);
    std::optional<OpenError> Load();
    std::string WriteChanges();

    std::string path_;
    Log& log_;
    DbHandle db_;
    // Declared after db_ so they are finalized before it closes.
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    Statement delete_all_;
    Statement upsert_;

    MemoryPrefStore values_;
    std::set<std::string> dirty_;
    bool delete_pending_ = false;
    bool commit_failing_ = false;
    size_t keys_loaded_ = 0;
};

std::optional<OpenError> SqlitePrefStore::Connect() {
    if (auto error = EnsureFile(path_)) return OpenError{Failure::kUnusable, *error};

    sqlite3* raw = nullptr;
    const int open_rc = sqlite3_open_v2(SqliteFileName(path_).c_str(), &raw,
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    db_.reset(raw);
    if (open_rc != SQLITE_OK) return Fail(open_rc);
    sqlite3* db = db_.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // The file sits in a user-writable folder and may have been swapped for anything.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // If the file turns out to be damaged it is kept for a post-mortem exactly as found: closing
    // would otherwise fold its WAL into it.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (sqlite3_db_readonly(db, "main") == 1) return OpenError{Failure::kUnusable, "the file is read-only"};

    // Everything up to the shape check only reads, so a file that fails it is moved aside as found.
    Statement check;
    int rc = Prepare(db, "PRAGMA integrity_check", check);
    if (rc != SQLITE_OK) return Fail(rc);
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Fail(rc);
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!SameWord(verdict, "ok")) {
        return OpenError{Failure::kUnreadable,
                         "integrity check: " + OneLine(verdict ? verdict : "no answer")};
    }
    check.reset();

    bool needs_table = false;
    if (auto error = CheckShape(needs_table)) return error;

    // WAL makes a commit one append that either fully lands or is ignored on the next open, even
    // when the game is killed mid-write; NORMAL only risks the last commits on power loss. NORMAL
    // goes first so that turning a new file to WAL does not wait for the disk.
    rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    if (needs_table) {
        rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return Fail(rc);
    }

    const unsigned keep = SQLITE_PREPARE_PERSISTENT;
    const std::pair<Statement*, const char*> statements[] = {
        {&begin_, "BEGIN IMMEDIATE"},
        {&commit_, "COMMIT"},
        {&rollback_, "ROLLBACK"},
        {&delete_all_, "DELETE FROM prefs"},
        {&upsert_,
         "INSERT INTO prefs (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
         "excluded.value"},
    };
    for (const auto& [stmt, sql] : statements) {
        rc = Prepare(db, sql, *stmt, keep);
        if (rc != SQLITE_OK) return Fail(rc);
    }

    if (auto error = Load()) return error;
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return std::nullopt;
}

std::optional<OpenError> SqlitePrefStore::CheckShape(bool& needs_table) {
    sqlite3* db = db_.get();
    Statement tables;
    int rc = Prepare(db,
                     "SELECT count(*), coalesce(sum(name = 'prefs' COLLATE NOCASE), 0) FROM sqlite_schema"
                     " WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_'",
                     tables);
    if (rc != SQLITE_OK) return Fail(rc);
    rc = sqlite3_step(tables.get());
    if (rc != SQLITE_ROW) return Fail(rc);
    const int table_count = sqlite3_column_int(tables.get(), 0);
    const bool has_prefs = sqlite3_column_int(tables.get(), 1) > 0;
    if (!has_prefs) {
        // An empty database is what a brand-new file looks like; anything else belongs to
        // someone else.
        if (table_count == 0) {
            needs_table = true;
            return std::nullopt;
        }
        return OpenError{Failure::kUnreadable, "the file holds other tables but no prefs table"};
    }

    Statement columns;
    rc = Prepare(db, "SELECT count(*) FROM pragma_table_info('prefs')", columns);
    if (rc != SQLITE_OK) return Fail(rc);
    rc = sqlite3_step(columns.get());
    if (rc != SQLITE_ROW) return Fail(rc);
    const bool two_columns = sqlite3_column_int(columns.get(), 0) == 2;

    // A case-folding collation would silently merge keys that differ only in case.
    const char* key_type = nullptr;
    const char* key_collation = nullptr;
    int key_pk = 0;
    const char* value_type = nullptr;
    int value_pk = 0;
    const bool found = sqlite3_table_column_metadata(db, "main", "prefs", "key", &key_type, &key_collation,
                                                     nullptr, &key_pk, nullptr) == SQLITE_OK &&
                       sqlite3_table_column_metadata(db, "main", "prefs", "value", &value_type, nullptr,
                                                     nullptr, &value_pk, nullptr) == SQLITE_OK;
    if (!two_columns || !found || !SameWord(key_type, "TEXT") || !SameWord(key_collation, "BINARY") ||
        key_pk == 0 || !SameWord(value_type, "INTEGER") || value_pk != 0) {
        return OpenError{Failure::kUnreadable, "its prefs table has another shape"};
    }
    return std::nullopt;
}

std::optional<OpenError> SqlitePrefStore::Load() {
    Statement select;
    int rc = Prepare(db_.get(), "SELECT key, value FROM prefs", select);
    if (rc != SQLITE_OK) return Fail(rc);
    size_t ignored = 0;
    while ((rc = sqlite3_step(select.get())) == SQLITE_ROW) {
        sqlite3_stmt* row = select.get();
        const sqlite3_int64 value = sqlite3_column_int64(row, 1);
        if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_INTEGER ||
            value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
            ++ignored;
            continue;
        }
        // Text first, then its length: the order SQLite documents for an exact byte count.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        const int length = sqlite3_column_bytes(row, 0);
        values_.SetInt(std::string(text, static_cast<size_t>(length)), static_cast<int32_t>(value));
    }
    if (rc != SQLITE_DONE) return Fail(rc);
    keys_loaded_ = values_.Keys().size();
    if (ignored > 0) {
        // Our own table refuses such rows, so a hand-edited file wrote them; the rest is still good.
        log_.Write("Preference store " + path_ + " held " + std::to_string(ignored) +
                   " entries that are not 32-bit integers under text keys; ignored them");
    }
    return std::nullopt;
}

std::string SqlitePrefStore::WriteChanges() {
    sqlite3* db = db_.get();
    bool ok = Run(begin_.get()) == SQLITE_DONE;
    if (!ok) return sqlite3_errmsg(db);
    if (delete_pending_) ok = Run(delete_all_.get()) == SQLITE_DONE;
    for (auto it = dirty_.begin(); ok && it != dirty_.end(); ++it) {
        // A failed bind leaves NULL, which the NOT NULL column turns into a failed step.
        sqlite3_bind_text64(upsert_.get(), 1, it->data(), it->size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(upsert_.get(), 2, values_.GetInt(*it, 0));
        ok = Run(upsert_.get()) == SQLITE_DONE;
    }
    if (ok) ok = Run(commit_.get()) == SQLITE_DONE;
    if (ok) return {};
    std::string message = sqlite3_errmsg(db);
    if (sqlite3_get_autocommit(db) == 0) Run(rollback_.get());
    return message.empty() ? "unknown error" : message;
}

void SqlitePrefStore::Commit() {
    if (!delete_pending_ && dirty_.empty()) return;
    const std::string failure = WriteChanges();
    if (!failure.empty()) {
        // Once per failing stretch: a full disk would otherwise add a line at every checkpoint.
        if (!commit_failing_) {
            log_.Write("Preference store " + path_ + " could not save (" + failure +
                       "); keeping the changes in memory and retrying at the next commit");
        }
        commit_failing_ = true;
        return;
    }
    if (commit_failing_) log_.Write("Preference store " + path_ + " is saving again");
    commit_failing_ = false;
    dirty_.clear();
    delete_pending_ = false;
}

std::string JoinPath(std::string dir, std::string_view rest) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    dir += rest;
    return dir;
}

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

}  // namespace

std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path, Log& log) {
    const auto started = std::chrono::steady_clock::now();
    const auto in_memory = [&](const std::string& why) -> std::unique_ptr<PrefStore> {
        log.Write("Preference store " + path + " could not be opened (" + why +
                  "); keeping preferences in memory for this run");
        return MakeMemoryPrefStore();
    };
    if (path.empty()) {
        log.Write("Preference store has no path; keeping preferences in memory for this run");
        return MakeMemoryPrefStore();
    }
    if (auto error = MakeParentDirs(path)) return in_memory(*error);

    auto store = std::make_unique<SqlitePrefStore>(path, log);
    auto error = store->Connect();
    if (error && error->kind == Failure::kUnreadable) {
        store.reset();  // the file must be closed before it moves
        std::string aside;
        if (auto move_error = MoveAside(path, aside)) {
            return in_memory("it was unreadable (" + error->reason + ") and " + *move_error);
        }
        log.Write("Preference store " + path + " was unreadable (" + error->reason + "); moved it to " +
                  aside + " and started from defaults");
        store = std::make_unique<SqlitePrefStore>(path, log);
        error = store->Connect();
    }
    if (error) return in_memory(error->reason);

    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started;
    char line[160];
    std::snprintf(line, sizeof line, "prefs open %zu keys %.2f ms", store->KeysLoaded(), took.count());
    PerfLine(line);
    return store;
}

std::string ResolvePrefsPath(const std::optional<std::string>& flag_path) {
    if (flag_path && !flag_path->empty()) return *flag_path;
    if (const char* env = std::getenv("DUSKHOUSE_PREFS"); env != nullptr && *env != '\0') return env;
    // Relative values are invalid for XDG variables and would depend on the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        return JoinPath(xdg, "duskhouse/prefs.db");
    }
    const std::string home = HomeDirectory();
    if (home.empty()) return {};
    return JoinPath(home, ".local/share/duskhouse/prefs.db");
}

}  // namespace dh

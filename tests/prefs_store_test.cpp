/*
 * Checks the stores that keep 32-bit integers under string keys, in memory and in SQLite, and the
 * choice of the database path. Shared behaviour runs against both kinds. The SQLite tests work in
 * a temporary directory and mostly drop the store and open it again, so that what they compare was
 * read back from disk. Trouble is observed through the Log handed to the store: no lines means
 * nothing was reported, and failures that the store survives are expected to leave a set number of
 * lines. Helpers damage files, hold locks or fork a writer to be killed.
 */
#include "engine/prefs_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dh {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Owns a fresh directory and removes it with whatever the store left inside, such as logs and
// files moved aside. The tests declare it before the store, so the store closes first and the
// directory goes last.
class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "dh-prefs-XXXXXX").string();
        // mkdtemp replaces the X's inside the buffer it is given, so the pattern has to be
        // writable and is the real path only after the call.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        // The overload with an error code does not throw for file system errors, which a
        // destructor must not let out.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    // A copy would delete the directory while the other object still uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, so comparing it with non-empty bytes
// fails the test instead of throwing.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Looks at the entry itself without following links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
    return fs::exists(fs::symlink_status(path));
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A failed stat
// gives 0, which matches none of the modes expected below.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Builds files the game itself never writes, straight through SQLite.
void RawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before sqlite3_free releases the text. The assertion waits until the connection is
    // closed, so a failing statement leaves no handle or lock behind.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

// Reads the store through its public calls, so a key that is listed but has no value shows up as 0
// instead of going unnoticed.
std::map<std::string, int32_t> Contents(const PrefStore& store) {
    std::map<std::string, int32_t> contents;
    for (const auto& key : store.Keys()) contents[key] = store.GetInt(key, 0);
    return contents;
}

// std::map orders std::string keys by unsigned bytes, the same order Keys() must give, so the map
// doubles as the expected listing.
std::vector<std::string> KeysOf(const std::map<std::string, int32_t>& contents) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : contents) keys.push_back(key);
    return keys;
}

// Keys a careless store would mangle: SQL, quotes, NUL bytes, case, non-ASCII, nothing at all.
const std::vector<std::string>& AwkwardKeys() {
    // The lengths matter for the two "nul" keys: the first has 3 + 1 + 6 = 10 bytes, and code that
    // stopped at the NUL would merge it with the second. The three spellings of "coins" do the
    // same for case folding.
    static const std::vector<std::string> keys = {
        "x'); DROP TABLE prefs;--",
        "\"quoted\" and 'single'",
        "%_ LIKE wildcards",
        "?1 :name @param $var",
        std::string("nul\0inside", 10),
        std::string("nul", 3),
        "",
        " ",
        "Coins",
        "coins",
        "COINS",
        "M\xC3\xBCnze",
        "M\xC3\x9CNZE",
        "\xF0\x9F\x92\x80 skull",
        std::string(5000, 'k'),
    };
    return keys;
}

// ---- Behaviour every store shares -------------------------------------------------------------

struct StoreKind {
    const char* name;
    // Opens an empty store for one test. The memory kind uses neither argument; the SQLite kind
    // puts its file in the given directory.
    std::function<std::unique_ptr<PrefStore>(const TempDir&, Log&)> open;
};

// The shared tests loop over this list, so a further kind of store added here is held to the same
// behaviour.
const std::vector<StoreKind>& StoreKinds() {
    static const std::vector<StoreKind> kinds = {
        {"memory", [](const TempDir&, Log&) { return MakeMemoryPrefStore(); }},
        {"sqlite",
         [](const TempDir& dir, Log& log) { return OpenSqlitePrefStore(dir.File("prefs.db"), log); }},
    };
    return kinds;
}

TEST(PrefStore, AbsentKeysGiveTheFallbackAndStoredZeroIsNotAbsent) {
    for (const auto& kind : StoreKinds()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        Log log;
        auto store = kind.open(dir, log);
        EXPECT_EQ(store->GetInt("coins"), 0);
        EXPECT_EQ(store->GetInt("coins", -7), -7);
        EXPECT_EQ(store->Find("coins"), std::nullopt);
        EXPECT_FALSE(store->HasKey("coins"));
        EXPECT_THAT(store->Keys(), IsEmpty());

        // A stored 0 equals the default fallback, so plain GetInt cannot tell it from an absent
        // key. The fallback of -7, Find and HasKey can.
        store->SetInt("coins", 0);
        EXPECT_EQ(store->GetInt("coins", -7), 0);
        EXPECT_EQ(store->Find("coins"), 0);
        EXPECT_TRUE(store->HasKey("coins"));
        EXPECT_FALSE(store->HasKey("Coins"));
        EXPECT_THAT(log.Lines(), IsEmpty());
    }
}

TEST(PrefStore, KeysAreExactBytesAndListedInByteOrder) {
    for (const auto& kind : StoreKinds()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        Log log;
        auto store = kind.open(dir, log);
        std::map<std::string, int32_t> expected;
        int32_t value = 1;
        for (const auto& key : AwkwardKeys()) {
            store->SetInt(key, value);
            expected[key] = value++;
        }
        store->SetInt("limits.low", kMin);
        store->SetInt("limits.high", kMax);
        expected["limits.low"] = kMin;
        expected["limits.high"] = kMax;

        EXPECT_EQ(Contents(*store), expected);
        // The skull key starts with byte 0xF0, which is 240 unsigned but -16 as a signed char. A
        // signed comparison would move it from the end to just behind the empty key.
        const auto keys = store->Keys();
        EXPECT_EQ(keys, KeysOf(expected));
        // Non-ASCII bytes sort after ASCII, as unsigned bytes do.
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys.back(), "\xF0\x9F\x92\x80 skull");
    }
}

TEST(PrefStore, DeleteAllForgetsEverythingAndLaterWritesStick) {
    for (const auto& kind : StoreKinds()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        Log log;
        auto store = kind.open(dir, log);
        store->SetInt("coins", 40);
        // A key with a different prefix, to show that DeleteAll spares no group of keys.
        store->SetInt("platform.consent", 1);
        store->DeleteAll();
        EXPECT_THAT(store->Keys(), IsEmpty());
        EXPECT_EQ(store->GetInt("coins", -1), -1);
        store->SetInt("coins", 3);
        EXPECT_THAT(store->Keys(), ElementsAre("coins"));
        EXPECT_EQ(store->GetInt("coins"), 3);
    }
}

// ---- What reaches the file ---------------------------------------------------------------------

struct Op {
    // One step of a script. The key and value matter for kSet alone; their defaults let the other
    // steps be written with just a kind.
    enum Kind { kSet, kDeleteAll, kCommit, kReopen } kind;
    std::string key = {};
    int32_t value = 0;
};
Op Set(std::string key, int32_t value) {
    return {Op::kSet, std::move(key), value};
}
const Op kDeleteAll{Op::kDeleteAll};
const Op kCommit{Op::kCommit};
const Op kReopen{Op::kReopen};

// Runs each script, drops the store without a further commit and compares what a new one reads.
// Closing must therefore not save by itself.
TEST(PrefStoreSqlite, OnlyCommittedChangesSurviveAReopen) {
    struct Script {
        const char* name;
        std::vector<Op> ops;
        std::map<std::string, int32_t> after_reopen;
    };
    // Two scripts catch a store that skips values equal to those on disk. After DeleteAll, setting
    // "a" to 1 again matches the old row, yet it must be written because the delete removes that
    // row. Going 1, 2, 1 before a commit must end at 1, not at the 2 passed on the way.
    const Script scripts[] = {
        {"committed values",
         {Set("a", 1), Set("b", kMin), Set("c", kMax), kCommit},
         {{"a", 1}, {"b", kMin}, {"c", kMax}}},
        {"nothing committed", {Set("a", 1), Set("b", 2)}, {}},
        {"changes after the commit are lost", {Set("a", 1), kCommit, Set("a", 2), Set("b", 3)}, {{"a", 1}}},
        {"a later session overwrites", {Set("a", 1), kCommit, kReopen, Set("a", 5), kCommit}, {{"a", 5}}},
        {"delete all committed", {Set("a", 1), Set("b", 2), kCommit, kReopen, kDeleteAll, kCommit}, {}},
        {"delete all not committed", {Set("a", 1), kCommit, kDeleteAll}, {{"a", 1}}},
        {"delete all then writes in one commit",
         {Set("a", 1), Set("b", 2), kCommit, kDeleteAll, Set("b", 7), Set("c", 3), kCommit},
         {{"b", 7}, {"c", 3}}},
        {"the old value written again after delete all",
         {Set("a", 1), kCommit, kDeleteAll, Set("a", 1), kCommit},
         {{"a", 1}}},
        {"changed and changed back before the commit",
         {Set("a", 1), kCommit, Set("a", 2), Set("a", 1), kCommit},
         {{"a", 1}}},
        {"commit twice", {Set("a", 1), kCommit, kCommit, Set("b", 2), kCommit}, {{"a", 1}, {"b", 2}}},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        TempDir dir;
        const std::string path = dir.File("prefs.db");
        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        for (const auto& op : script.ops) {
            switch (op.kind) {
                case Op::kSet:
                    store->SetInt(op.key, op.value);
                    break;
                case Op::kDeleteAll:
                    store->DeleteAll();
                    break;
                case Op::kCommit:
                    store->Commit();
                    break;
                case Op::kReopen:
                    // Closes the old connection before opening the new one. A plain assignment
                    // would open the second store while the first was still alive.
                    store.reset();
                    store = OpenSqlitePrefStore(path, log);
                    break;
            }
        }
        store.reset();
        store = OpenSqlitePrefStore(path, log);
        EXPECT_EQ(Contents(*store), script.after_reopen);
        EXPECT_THAT(log.Lines(), IsEmpty());
    }
}

TEST(PrefStoreSqlite, AwkwardKeysRoundTripVerbatim) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    std::map<std::string, int32_t> expected;
    {
        // The inner scope closes the store, so the comparison after it can only be met from the
        // file.
        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        // Gives each key its own value with changing sign: -3, 9, -27 and so on to -14348907 for
        // the fifteenth. Multiplying once more after the last key still fits, but a list of more
        // than 18 keys would overflow int32_t here.
        int32_t value = -3;
        for (const auto& key : AwkwardKeys()) {
            store->SetInt(key, value);
            expected[key] = value;
            value *= -3;
        }
        store->Commit();
        EXPECT_THAT(log.Lines(), IsEmpty());
    }
    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    EXPECT_EQ(Contents(*store), expected);
    EXPECT_EQ(store->Keys(), KeysOf(expected));
    EXPECT_THAT(log.Lines(), IsEmpty());
}

// Another connection holds the write lock, so any transaction the store starts fails visibly.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes the write lock at once; a plain BEGIN would wait for the first write
    // and block nobody until then.
    explicit WriteLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Nothing was written, so the rollback serves only to release the lock.
    ~WriteLock() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

private:
    sqlite3* db_ = nullptr;
};

// With the lock held elsewhere, a commit that tried to write would fail and log a line. An empty
// log therefore shows that no transaction was started.
TEST(PrefStoreSqlite, CommitWithNothingChangedStartsNoTransaction) {
    struct Case {
        const char* name;
        // Runs while the file is still free, since its commits need the write lock themselves.
        std::function<void(PrefStore&)> before_lock;
        std::function<void(PrefStore&)> under_lock;
    };
    const Case cases[] = {
        {"fresh store", [](PrefStore&) {}, [](PrefStore&) {}},
        {"right after a commit",
         [](PrefStore& s) {
             s.SetInt("coins", 5);
             s.Commit();
         },
         [](PrefStore&) {}},
        {"values set to what is stored",
         [](PrefStore& s) {
             s.SetInt("coins", 5);
             s.SetInt("Coins", kMin);
             s.Commit();
         },
         [](PrefStore& s) {
             s.SetInt("coins", 5);
             s.SetInt("Coins", kMin);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("prefs.db");
        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        c.before_lock(*store);
        // Declared after the store, so the lock is released before the store closes.
        WriteLock lock(path);
        c.under_lock(*store);
        store->Commit();
        EXPECT_THAT(log.Lines(), IsEmpty());
    }
}

TEST(PrefStoreSqlite, FailedCommitKeepsChangesForTheNextOne) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    store->SetInt("coins", 1);
    store->Commit();
    {
        WriteLock lock(path);
        store->DeleteAll();
        store->SetInt("gems", 9);
        store->Commit();
        // Fails like the one before but adds no line: a run of failures is reported once, so a
        // game that saves often does not flood the log.
        store->Commit();
        ASSERT_THAT(log.Lines(), SizeIs(1));
        EXPECT_THAT(log.Lines()[0], HasSubstr(path));
        // The store answers from its pending state, although the file still holds "coins" and
        // knows nothing of "gems".
        EXPECT_THAT(store->Keys(), ElementsAre("gems"));
    }
    // The lock went with the block above, so this commit writes the held-back changes. The second
    // log line belongs to this success after failure.
    store->Commit();
    ASSERT_THAT(log.Lines(), SizeIs(2));
    EXPECT_THAT(log.Lines()[1], HasSubstr(path));
    store.reset();

    Log reopen_log;
    store = OpenSqlitePrefStore(path, reopen_log);
    // "coins" is gone as well, so the failed commit kept the DeleteAll and not just the value set
    // after it.
    EXPECT_EQ(Contents(*store), (std::map<std::string, int32_t>{{"gems", 9}}));
    EXPECT_THAT(reopen_log.Lines(), IsEmpty());
}

// ---- Files that are not a store ----------------------------------------------------------------

std::string Garbage(size_t size) {
    std::string bytes;
    // A fixed seed gives the same bytes in each run, and a shorter result is the beginning of a
    // longer one. The seed must not be 0, because these shifts and xors would then yield zeros
    // forever.
    uint32_t x = 0x2545F491u;
    while (bytes.size() < size) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes.push_back(static_cast<char>(x & 0xff));
    }
    return bytes;
}

// A real store, big enough to span several pages.
void WriteStore(const std::string& path, int keys) {
    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    for (int i = 0; i < keys; ++i) store->SetInt("level." + std::to_string(i) + ".best_time", i);
    // The store closes when this function returns, and SQLite then folds the write-ahead log into
    // the main file. The callers need that, because they read and damage the main file alone.
    store->Commit();
    ASSERT_THAT(log.Lines(), IsEmpty());
}

// Opens each made file and checks whether it was kept or moved to ".corrupt", then saves and
// reopens to see that the path holds a working store either way.
TEST(PrefStoreSqlite, UnreadableFilesAreMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        // True when the file must end up under ".corrupt" with one log line; false when it must be
        // used in place and in silence.
        bool moved_aside;
        std::map<std::string, int32_t> found = {};
    };
    const Case cases[] = {
        {"random bytes", [](const std::string& p) { WriteBytes(p, Garbage(4096)); }, true},
        {"a few bytes", [](const std::string& p) { WriteBytes(p, "coins=40\n"); }, true},
        {"SQLite magic then garbage",
         [](const std::string& p) { WriteBytes(p, std::string("SQLite format 3\0", 16) + Garbage(8176)); },
         true},
        {"someone else's database",
         [](const std::string& p) { RawExec(p, "CREATE TABLE saves (slot INTEGER)"); }, true},
        {"key is not text",
         [](const std::string& p) {
             // INTEGER PRIMARY KEY makes the column another name for the row id, which cannot hold
             // text.
             RawExec(p, "CREATE TABLE prefs (key INTEGER PRIMARY KEY, value INTEGER)");
         },
         true},
        {"key folds case",
         [](const std::string& p) {
             // With NOCASE, "Coins" and "coins" would be the same row, while the store treats keys
             // as exact bytes.
             RawExec(p, "CREATE TABLE prefs (key TEXT PRIMARY KEY COLLATE NOCASE, value INTEGER)");
         },
         true},
        {"key is not unique",
         [](const std::string& p) { RawExec(p, "CREATE TABLE prefs (key TEXT, value INTEGER)"); }, true},
        {"value is not an integer column",
         [](const std::string& p) { RawExec(p, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value REAL)"); },
         true},
        {"extra column",
         [](const std::string& p) {
             // The columns have to match exactly: even a nullable third one makes it a foreign
             // table.
             RawExec(p, "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER, note TEXT)");
         },
         true},
        {"damaged page in a real store",
         [](const std::string& p) {
             WriteStore(p, 400);
             std::string bytes = ReadBytes(p);
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // With 4096-byte pages this hits the start of the second page. The header and schema
             // on the first stay intact, so the file still looks like a store until its contents
             // are checked.
             bytes.replace(4096, 64, std::string(64, '\xff'));
             WriteBytes(p, bytes);
         },
         true},
        {"real store cut short",
         [](const std::string& p) {
             WriteStore(p, 400);
             // Leaves the first page whole, with a header and schema that describe pages no longer
             // there.
             fs::resize_file(p, 4096);
         },
         true},
        {"free-page count wrong in a real store",
         [](const std::string& p) {
             WriteStore(p, 40);
             std::string bytes = ReadBytes(p);
             // The count is a four-byte big-endian number at offsets 36 to 39, so this sets its
             // lowest byte.
             bytes[39] = 5;  // the header's count of free pages; the tables themselves still read
             WriteBytes(p, bytes);
         },
         true},
        {"empty file", [](const std::string& p) { WriteBytes(p, ""); }, false},
        {"database without tables", [](const std::string& p) { RawExec(p, "PRAGMA user_version = 3"); },
         false},
        {"our table beside another one",
         [](const std::string& p) {
             // A further table does no harm as long as ours has the right shape.
             RawExec(p,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER);"
                     "CREATE TABLE notes (body TEXT);"
                     "INSERT INTO prefs VALUES ('coins', 12)");
         },
         false,
         {{"coins", 12}}},
        {"same shape written by hand",
         [](const std::string& p) {
             // SQL names ignore case and binary is SQLite's default collation, so this table is
             // equal to one the store would accept in its usual spelling.
             RawExec(p,
                     "create table PREFS (key text primary key collate binary, value integer);"
                     "insert into PREFS values ('coins', 12)");
         },
         false,
         {{"coins", 12}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("prefs.db");
        c.make(path);
        // Taken before the store touches the file, so the moved copy can be compared byte for
        // byte.
        const std::string before = ReadBytes(path);

        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        EXPECT_EQ(Contents(*store), c.found);
        if (c.moved_aside) {
            ASSERT_THAT(log.Lines(), SizeIs(1));
            // The trailing space tells the original path from the ".corrupt" name, which begins
            // with the same characters and would satisfy a search for the path alone.
            EXPECT_THAT(log.Lines()[0], HasSubstr(path + " "));
            EXPECT_THAT(log.Lines()[0], HasSubstr(path + ".corrupt"));
            EXPECT_THAT(log.Lines()[0], Not(HasSubstr("\n")));
            EXPECT_EQ(ReadBytes(path + ".corrupt"), before);
        } else {
            EXPECT_THAT(log.Lines(), IsEmpty());
            EXPECT_FALSE(Exists(path + ".corrupt"));
        }

        // Whatever was found, the store at the path now works like any other.
        store->SetInt("after", 77);
        store->Commit();
        store.reset();
        Log reopen_log;
        store = OpenSqlitePrefStore(path, reopen_log);
        auto expected = c.found;
        expected["after"] = 77;
        EXPECT_EQ(Contents(*store), expected);
        EXPECT_THAT(reopen_log.Lines(), IsEmpty());
        // The second open must accept what the first one created. Had it moved that file aside
        // too, the name ".corrupt.1" would now exist where ".corrupt" was taken.
        EXPECT_FALSE(Exists(path + ".corrupt.1"));
    }
}

// The first two names are taken, so the search for a free one must go on to ".corrupt.2" and leave
// the others' contents as they were.
TEST(PrefStoreSqlite, EarlierCorruptFilesAreNeverOverwritten) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    WriteBytes(path + ".corrupt", "first");
    WriteBytes(path + ".corrupt.1", "second");
    const std::string garbage = Garbage(2048);
    // Bytes 1000 to 2999 of the same sequence, so the log's contents differ from those of the
    // database file, which is its first 2048 bytes.
    const std::string stale_wal = Garbage(3000).substr(1000);
    WriteBytes(path, garbage);
    WriteBytes(path + "-wal", stale_wal);

    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    ASSERT_THAT(log.Lines(), SizeIs(1));
    EXPECT_THAT(log.Lines()[0], HasSubstr(path + ".corrupt.2"));
    EXPECT_EQ(ReadBytes(path + ".corrupt"), "first");
    EXPECT_EQ(ReadBytes(path + ".corrupt.1"), "second");
    EXPECT_EQ(ReadBytes(path + ".corrupt.2"), garbage);
    // The stale log went with the file it belonged to instead of being replayed into the new one.
    EXPECT_EQ(ReadBytes(path + ".corrupt.2-wal"), stale_wal);
    // The new store may have a log of its own by now, so the check is on the contents and not on
    // the file being absent.
    EXPECT_NE(ReadBytes(path + "-wal"), stale_wal);
    EXPECT_THAT(store->Keys(), IsEmpty());
}

TEST(PrefStoreSqlite, RowsOfTheWrongTypeAreSkippedAndTheRestKept) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    // Column affinity does not enforce types: 'Ada' stays text and 0.5 stays a real in an INTEGER
    // column. The two "too" values are one past either end of int32_t, the "edge" ones exactly on
    // it.
    RawExec(path,
            "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER);"
            "INSERT INTO prefs VALUES ('coins', 12), ('name', 'Ada'), ('ratio', 0.5),"
            " ('too.big', 2147483648), ('too.small', -2147483649), (X'6B6579', 1),"
            " ('edge.high', 2147483647), ('edge.low', -2147483648)");

    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    EXPECT_EQ(Contents(*store),
              (std::map<std::string, int32_t>{{"coins", 12}, {"edge.high", kMax}, {"edge.low", kMin}}));
    ASSERT_THAT(log.Lines(), SizeIs(1));
    // Text, real, too big, too small and the blob key make five rows, reported together in one
    // line. The spaces keep the match from hitting a digit inside a longer number or name.
    EXPECT_THAT(log.Lines()[0], HasSubstr(" 5 "));
    EXPECT_FALSE(Exists(path + ".corrupt"));
}

TEST(PrefStoreSqlite, UnusablePathFallsBackToMemory) {
    struct Case {
        const char* name;
        // Prepares the obstacle inside the directory and returns the path to open.
        std::function<std::string(const TempDir&)> make;
    };
    const Case cases[] = {
        {"parent is a file",
         [](const TempDir& d) {
             // A folder cannot be created below a plain file, so opening fails before SQLite has
             // anything to read.
             WriteBytes(d.File("blocker"), "x");
             return d.File("blocker/duskhouse/prefs.db");
         }},
        {"path is a directory",
         [](const TempDir& d) {
             fs::create_directory(d.File("prefs.db"));
             return d.File("prefs.db");
         }},
        {"no path", [](const TempDir&) { return std::string(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.make(dir);
        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        ASSERT_THAT(log.Lines(), SizeIs(1));
        // With an empty path there is no name to look for in the message, and the later check
        // would look for ".corrupt" in the working directory.
        if (!path.empty()) {
            EXPECT_THAT(log.Lines()[0], HasSubstr(path));
        }

        store->SetInt("coins", 4);
        store->Commit();
        EXPECT_EQ(store->GetInt("coins"), 4);
        // Still the one line from opening: a commit on the fallback store is no new failure, even
        // though nothing reaches the disk.
        EXPECT_THAT(log.Lines(), SizeIs(1));
        // A path we cannot use is not evidence of a damaged file.
        if (!path.empty()) {
            EXPECT_FALSE(Exists(path + ".corrupt"));
        }
    }
}

TEST(PrefStoreSqlite, FileLockedByAnotherCopyIsLeftAlone) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    RawExec(
        path,
        "CREATE TABLE prefs (key TEXT PRIMARY KEY, value INTEGER); INSERT INTO prefs VALUES ('coins', 3)");
    // Read before the lock is taken, because closing a descriptor on a file drops the POSIX locks
    // this process holds on it, SQLite's included. For the same reason the second read waits until
    // the store has been opened.
    const std::string before = ReadBytes(path);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Closes the other connection even if an assertion below returns early, and, being declared
    // before the store, outlives it.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(other, sqlite3_close);
    // BEGIN EXCLUSIVE also shuts out readers on this file, so the store cannot even look at the
    // table and must not take that for damage.
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr),
        SQLITE_OK);

    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    ASSERT_THAT(log.Lines(), SizeIs(1));
    EXPECT_THAT(log.Lines()[0], HasSubstr(path));
    EXPECT_FALSE(Exists(path + ".corrupt"));
    EXPECT_EQ(ReadBytes(path), before);
    // The session stays usable on a value that the locked file does not get to see.
    store->SetInt("coins", 4);
    EXPECT_EQ(store->GetInt("coins"), 4);
}

// ---- Files and folders on disk -----------------------------------------------------------------

class UmaskGuard {
public:
    // umask sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so leaving it changed would affect later tests.
    explicit UmaskGuard(mode_t mask) : saved_(::umask(mask)) {}
    ~UmaskGuard() { ::umask(saved_); }

private:
    mode_t saved_;
};

TEST(PrefStoreSqlite, FilesArePrivateAndOnlyNewFoldersAreTightened) {
    // With no umask, anything not created with an explicit mode shows up as world-readable.
    UmaskGuard umask_guard(0);
    TempDir dir;
    // Already there when the store opens, so its 0755 must survive, while the two folders missing
    // below it are created with 0700.
    ASSERT_EQ(::mkdir(dir.File("home").c_str(), 0755), 0);
    const std::string path = dir.File("home/share/duskhouse/prefs.db");

    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    store->SetInt("coins", 1);
    store->Commit();
    ASSERT_THAT(log.Lines(), IsEmpty());

    EXPECT_EQ(ModeOf(dir.File("home")), 0755u);
    EXPECT_EQ(ModeOf(dir.File("home/share")), 0700u);
    EXPECT_EQ(ModeOf(dir.File("home/share/duskhouse")), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);
    // The store has to be still open here: SQLite removes the "-wal" and "-shm" files when the
    // last connection closes.
    ASSERT_TRUE(Exists(path + "-wal"));
    EXPECT_EQ(ModeOf(path + "-wal"), 0600u);
    ASSERT_TRUE(Exists(path + "-shm"));
    EXPECT_EQ(ModeOf(path + "-shm"), 0600u);
}

// ---- Where the store lives ---------------------------------------------------------------------

class EnvGuard {
public:
    // Remembers each variable as a value or as absent, so that one set to an empty string is not
    // restored as unset, or the other way round.
    explicit EnvGuard(std::vector<std::string> names) {
        for (auto& name : names) {
            // The pointer leads into the environment and may not outlive a later setenv, hence the
            // copy into a string on the next line.
            const char* value = std::getenv(name.c_str());
            saved_.emplace_back(std::move(name), value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) Put(name, value);
    }
    // A copy would restore the same variables a second time, at a moment the test does not expect.
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;

    // An absent value unsets the variable and an empty one sets it to "". The path cases need
    // both, since empty variables must be passed over like missing ones.
    static void Put(const std::string& name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Each case supplies all the sources down to the one that must win, plus lower ones that must
// lose. Relative "x/data", for instance, is passed over and the path is built from HOME.
TEST(ResolvePrefsPath, FlagThenEnvironmentThenXdgThenHome) {
    const std::optional<std::string> unset;
    struct Case {
        const char* name;
        std::optional<std::string> flag, prefs_env, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"flag beats everything", "/f/p.db", "/e.db", "/x", "/h", "/f/p.db"},
        {"relative flag kept as given", "saves/p.db", "/e.db", "/x", "/h", "saves/p.db"},
        {"empty flag counts as absent", "", "/e.db", "/x", "/h", "/e.db"},
        {"environment beats XDG", unset, "/e.db", "/x", "/h", "/e.db"},
        {"empty environment ignored", unset, "", "/x", "/h", "/x/duskhouse/prefs.db"},
        {"XDG with trailing slash", unset, unset, "/x/", "/h", "/x/duskhouse/prefs.db"},
        {"relative XDG ignored", unset, unset, "x/data", "/h", "/h/.local/share/duskhouse/prefs.db"},
        {"empty XDG ignored", unset, unset, "", "/h", "/h/.local/share/duskhouse/prefs.db"},
        {"no XDG", unset, unset, unset, "/home/ada", "/home/ada/.local/share/duskhouse/prefs.db"},
    };
    // One guard around the whole loop is enough, because each case puts all three variables and so
    // inherits none from the case before.
    EnvGuard guard({"DUSKHOUSE_PREFS", "XDG_DATA_HOME", "HOME"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard::Put("DUSKHOUSE_PREFS", c.prefs_env);
        EnvGuard::Put("XDG_DATA_HOME", c.xdg);
        EnvGuard::Put("HOME", c.home);
        EXPECT_EQ(ResolvePrefsPath(c.flag), c.expected);
    }
}

TEST(ResolvePrefsPath, WithoutHomeVariableUsesTheAccountsHome) {
    const passwd* account = ::getpwuid(::getuid());
    if (account == nullptr || account->pw_dir == nullptr || account->pw_dir[0] == '\0') {
        GTEST_SKIP() << "this account has no home directory entry";
    }
    // Copied at once: getpwuid returns static storage that a later call, perhaps by the code under
    // test, may overwrite.
    const std::string account_home = account->pw_dir;
    EnvGuard guard({"DUSKHOUSE_PREFS", "XDG_DATA_HOME", "HOME"});
    EnvGuard::Put("DUSKHOUSE_PREFS", std::nullopt);
    EnvGuard::Put("XDG_DATA_HOME", std::nullopt);
    EnvGuard::Put("HOME", std::nullopt);
    const std::string path = ResolvePrefsPath(std::nullopt);
    // Compared as paths, so a trailing or doubled slash in the account's entry makes no
    // difference.
    EXPECT_EQ(fs::path(path), fs::path(account_home) / ".local/share/duskhouse/prefs.db");
}

// ---- Killed in the middle of saving ------------------------------------------------------------

constexpr int kCounterKeys = 8;

std::string CounterKey(int k) {
    return "counter." + std::to_string(k);
}

// Runs in the forked child until it is killed. Reports on `ready_fd` once its first commit is
// durable, so the parent knows which value must survive at the least.
[[noreturn]] void WriteCountersForever(const std::string& path, int ready_fd) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    Log log;
    auto store = OpenSqlitePrefStore(path, log);
    // Goes on from the value found on disk, or from 1 in an empty store, so the numbers keep
    // growing from one killed writer to the next.
    for (int32_t i = store->GetInt(CounterKey(0)) + 1;; ++i) {
        // All the counters get the same number in one commit. A commit applied in part would leave
        // them unequal, which is what the parent looks for.
        for (int k = 0; k < kCounterKeys; ++k) store->SetInt(CounterKey(k), i);
        store->Commit();
        if (ready_fd >= 0) {
            // If the commit logged a line or the pipe failed, the child leaves without reporting
            // success. _exit skips the destructors and exit handlers inherited from the test
            // program.
            if (!log.Lines().empty() || ::write(ready_fd, "!", 1) != 1) ::_exit(3);
            ::close(ready_fd);
            // Marks the report as sent, so later rounds do not write to a closed descriptor.
            ready_fd = -1;
        }
    }
}

// Makes sure no writer outlives a failed assertion.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child() {
        // Skips a child already reaped. kill with -1 would signal every process this user may
        // signal, not just a missing child.
        if (pid_ > 0) KillAndReap();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Waits for the child after the kill, so it is gone and its locks are released before the
    // caller opens the file. Returns the raw wait status for WIFSIGNALED and its kin.
    int KillAndReap() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once reaped, the number may be given to another process, so the destructor must not use
        // it again.
        pid_ = -1;
        return status;
    }

private:
    pid_t pid_;
};

TEST(PrefStoreSqlite, KilledWriterLeavesEachCommitWholeOrAbsent) {
    TempDir dir;
    const std::string path = dir.File("prefs.db");
    int32_t survived = 0;
    // Different pauses let the kill land at different points of the writer's loop. The file is
    // kept between rounds, so each writer starts from what the last one left.
    for (const int pause_ms : {1, 3, 5, 8, 13}) {
        SCOPED_TRACE("killed after " + std::to_string(pause_ms) + " ms");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Does not return, so the child never runs the parent's part of the test.
            WriteCountersForever(path, ready[1]);
        }
        ::close(ready[1]);
        Child child(pid);
        char byte = 0;
        // Blocks until the first commit is reported. The parent has closed its own write end, so a
        // child that dies early gives an end of file and 0 here instead of a hang.
        const ssize_t got = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ASSERT_EQ(got, 1) << "the writer stopped before its first commit";
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
        const int status = child.KillAndReap();
        // Death by SIGKILL shows that the writer was still running; had it given up by itself,
        // there would be an exit code instead.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer was not killed mid-run";

        Log log;
        auto store = OpenSqlitePrefStore(path, log);
        // Opening after the kill must recover silently: a leftover write-ahead log is normal and
        // no reason for a message.
        EXPECT_THAT(log.Lines(), IsEmpty());
        const auto first = store->Find(CounterKey(0));
        ASSERT_TRUE(first.has_value());
        for (int k = 1; k < kCounterKeys; ++k) EXPECT_EQ(store->Find(CounterKey(k)), first) << CounterKey(k);
        // Strictly greater, because the writer commits at least one higher number before it
        // reports. If 40 survived the last round, this one must show 41 or more.
        EXPECT_GT(*first, survived);
        survived = *first;
    }
    // Checked once at the end, since a file moved aside in an earlier round would still be lying
    // there.
    EXPECT_FALSE(Exists(path + ".corrupt"));
}

}  // namespace
}  // namespace dh

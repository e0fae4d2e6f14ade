#pragma once
// Where preferences live on a device and how they get there: a memory-only store and one backed
// by an SQLite file that survives the game being killed at any instant.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/prefs.h"

namespace dh {

class MemoryPrefStore final : public PrefStore {
public:
    int32_t GetInt(const std::string& key, int32_t fallback = 0) const override;
    std::optional<int32_t> Find(const std::string& key) const override;
    bool HasKey(const std::string& key) const override;
    void SetInt(const std::string& key, int32_t value) override;
    void DeleteAll() override;
    // Nothing to make durable.
    void Commit() override {}
    std::vector<std::string> Keys() const override;

private:
    // std::string compares as unsigned bytes, which is the order Keys() promises.
    std::map<std::string, int32_t> values_;
};

std::unique_ptr<PrefStore> MakeMemoryPrefStore();

// Opens (or creates) the store at `path`. Never fails: a file that is not a readable store is
// moved aside to `<path>.corrupt[.N]` and replaced by a fresh one, and a path that cannot be used
// at all gives a memory-only store. Either event writes one line to `log`, which must outlive the
// returned store (failed commits are reported there too). Not thread-safe; use from one thread.
std::unique_ptr<PrefStore> OpenSqlitePrefStore(const std::string& path, Log& log);

// The `--prefs` value if given and non-empty, else $DUSKHOUSE_PREFS, else the XDG data directory,
// else ~/.local/share. Empty only when no home directory can be found at all; OpenSqlitePrefStore
// treats that as unusable and keeps preferences in memory.
std::string ResolvePrefsPath(const std::optional<std::string>& flag_path);

}  // namespace dh

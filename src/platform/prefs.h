#pragma once
// The device preference store: signed 32-bit integers under exact, case-sensitive keys.
// Writes stay in memory until Commit(), which makes them durable in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dh {

class PrefStore {
public:
    virtual ~PrefStore() = default;

    // Value under `key`, or `fallback` when the store holds nothing there.
    virtual int32_t GetInt(const std::string& key, int32_t fallback = 0) const = 0;
    virtual std::optional<int32_t> Find(const std::string& key) const = 0;
    virtual bool HasKey(const std::string& key) const = 0;
    // Stored in memory at once; durable after the next Commit().
    virtual void SetInt(const std::string& key, int32_t value) = 0;
    // Forgets every key, the game's and the platform's alike; durable after the next Commit().
    virtual void DeleteAll() = 0;
    // Writes everything changed since the last commit as one transaction; does nothing when
    // nothing changed. The engine calls it at the end of every frame.
    virtual void Commit() = 0;
    // All keys in byte order, for tools and dumps.
    virtual std::vector<std::string> Keys() const = 0;
};

// A store that lives only in memory (tests, tools).
class MemoryPrefStore;

}  // namespace dh

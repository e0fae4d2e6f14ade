/*
 * Keeps integer preferences in an in-memory map, which serves both as the fallback when the SQLite
 * file can't be opened and as the cache behind SqlitePrefStore.
 */
#include "engine/prefs_store.h"

namespace dh {

int32_t MemoryPrefStore::GetInt(const std::string& key, int32_t fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

// Empty for an absent key, so SqlitePrefStore::SetInt still records a first write of 0.
std::optional<int32_t> MemoryPrefStore::Find(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryPrefStore::HasKey(const std::string& key) const {
    return values_.contains(key);
}

void MemoryPrefStore::SetInt(const std::string& key, int32_t value) {
    values_[key] = value;
}

void MemoryPrefStore::DeleteAll() {
    values_.clear();
}

// Copies the keys, so later changes to the store leave the returned list intact.
std::vector<std::string> MemoryPrefStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

std::unique_ptr<PrefStore> MakeMemoryPrefStore() {
    return std::make_unique<MemoryPrefStore>();
}

}  // namespace dh

/*
 * Keeps two maps: the values that getters and setters work on, and the snapshot that plays the
 * part of storage. Save copies the first over the second or, when FailNextSave has armed a
 * failure, leaves the snapshot alone and records the reason.
 */
#include "platform/engine/memory_key_value_store.h"

#include <utility>

namespace engine {

// Members initialise in declaration order, so values_ must stay declared before saved_: it copies
// the argument before saved_ moves from it.
MemoryKeyValueStore::MemoryKeyValueStore(Snapshot saved) : values_(saved), saved_(std::move(saved)) {}

// Shared by the typed getters. After SetInt("k", 3), GetFloat("k", 1.5) finds the key but no float
// in it, and returns 1.5.
template <typename T>
T MemoryKeyValueStore::GetAs(const std::string& key, const T& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // A value of another type is not converted: the caller asked for something that is not there.
    if (const T* value = std::get_if<T>(&it->second)) return *value;
    return defaultValue;
}

int32_t MemoryKeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    return GetAs<int32_t>(key, defaultValue);
}

float MemoryKeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    return GetAs<float>(key, defaultValue);
}

std::string MemoryKeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
    return GetAs<std::string>(key, defaultValue);
}

std::optional<StoredValue> MemoryKeyValueStore::Get(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryKeyValueStore::HasKey(const std::string& key) const { return values_.contains(key); }

// Assignment replaces the type along with the value, so a key that held a string holds an int
// afterwards.
void MemoryKeyValueStore::SetInt(const std::string& key, int32_t value) { values_[key] = value; }

void MemoryKeyValueStore::SetFloat(const std::string& key, float value) { values_[key] = value; }

void MemoryKeyValueStore::SetString(const std::string& key, const std::string& value) { values_[key] = value; }

void MemoryKeyValueStore::DeleteKey(const std::string& key) { values_.erase(key); }

void MemoryKeyValueStore::DeleteAll() { values_.clear(); }

bool MemoryKeyValueStore::Save() {
    ++saveAttempts_;
    if (nextSaveFailure_) {
        lastError_ = std::move(*nextSaveFailure_);
        // Moving the text out leaves the optional engaged; without the reset, later saves would
        // fail too.
        nextSaveFailure_.reset();
        return false;
    }
    saved_ = values_;
    lastError_.clear();
    ++saveCount_;
    return true;
}

void MemoryKeyValueStore::FailNextSave(std::string reason) {
    // An empty reason would make the failure look like success to anyone reading LastError().
    nextSaveFailure_ = reason.empty() ? std::string("save failed") : std::move(reason);
}

}  // namespace engine

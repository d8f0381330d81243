#pragma once
// A key-value store whose "storage" is a snapshot in memory: for tests, and as the value cache
// behind the file-backed store.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/engine/key_value_store.h"

namespace engine {

class MemoryKeyValueStore : public KeyValueStore {
public:
    using Snapshot = std::map<std::string, StoredValue>;

    MemoryKeyValueStore() = default;
    // Starts the way an app starts on storage that already holds `saved`.
    explicit MemoryKeyValueStore(Snapshot saved);

    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const override;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const override;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const override;
    std::optional<StoredValue> Get(const std::string& key) const override;
    bool HasKey(const std::string& key) const override;

    void SetInt(const std::string& key, int32_t value) override;
    void SetFloat(const std::string& key, float value) override;
    void SetString(const std::string& key, const std::string& value) override;
    void DeleteKey(const std::string& key) override;
    void DeleteAll() override;

    // Copies memory to the saved snapshot, unless FailNextSave() asked for a failure.
    bool Save() override;
    // The reason of the last failed Save(); cleared by a Save() that succeeds.
    const std::string& LastError() const override { return lastError_; }

    // What storage holds: the memory of the last successful Save().
    const Snapshot& SavedSnapshot() const { return saved_; }
    // What memory holds, saved or not.
    const Snapshot& Values() const { return values_; }
    int SaveCount() const { return saveCount_; }             // successful saves
    int SaveAttemptCount() const { return saveAttempts_; }   // every call to Save()

    // The next Save() returns false with `reason` and leaves the snapshot as it is.
    void FailNextSave(std::string reason);

    // A new run of the app on the same storage: the saved snapshot, without unsaved changes.
    MemoryKeyValueStore Restarted() const { return MemoryKeyValueStore(saved_); }

private:
    template <typename T>
    T GetAs(const std::string& key, const T& defaultValue) const;

    Snapshot values_;
    Snapshot saved_;
    std::optional<std::string> nextSaveFailure_;
    std::string lastError_;
    int saveCount_ = 0;
    int saveAttempts_ = 0;
};

}  // namespace engine

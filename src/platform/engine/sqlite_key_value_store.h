#pragma once
// The key-value store kept in one SQLite file: the program's default back-end. Everything is
// read into memory at open; Save() writes the changes since the last save in one transaction.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/key_value_store.h"
#include "platform/engine/memory_key_value_store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqliteKeyValueStore : public KeyValueStore {
public:
    // Why a file was refused, so the caller can say what to do about it.
    enum class Refusal {
        None,
        Unusable,     // no path, not a regular file, a folder that cannot be made, an I/O error
        NotOurs,      // another program's file: never touched
        Damaged,      // a store of ours that fails its integrity check: left as it is
        NotWritable,  // a read-only file or folder: every save would fail
    };

    struct OpenResult {
        std::unique_ptr<SqliteKeyValueStore> store;  // null when the file cannot be used
        std::string error;                           // why not, naming the file
        Refusal refusal = Refusal::None;
        // The store works, but something deserves a log line (rows it could not read, a
        // damaged store started over). Open runs before the engine exists, so the caller logs these.
        std::vector<std::string> warnings;

        explicit operator bool() const { return store != nullptr; }
    };

    enum class OnDamage {
        Refuse,     // a damaged store is refused and left byte for byte as it was
        StartOver,  // a damaged store is deleted and a new, empty one made in its place
    };

    // Opens the store at `path`, creating the file (and its missing directories) when it does
    // not exist. An existing file is used only if it is empty (or empty once SQLite has rolled
    // back a first start cut short) or a store of ours that passes an integrity check and can be
    // written; any other file is left byte for byte as it was. ":memory:" keeps nothing.
    static OpenResult Open(const std::string& path, OnDamage onDamage = OnDamage::Refuse);

    ~SqliteKeyValueStore() override;
    SqliteKeyValueStore(const SqliteKeyValueStore&) = delete;
    SqliteKeyValueStore& operator=(const SqliteKeyValueStore&) = delete;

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

    // On failure the transaction is rolled back, the file keeps the previous save and memory
    // keeps the changes, so a later Save() can still write them. (When only the sync after the
    // last write fails, the save may still have landed: the file then holds it whole.)
    bool Save() override;
    // The reason of the last failed Save(); cleared by a Save() that succeeds.
    const std::string& LastError() const override { return lastError_; }

    const std::string& Path() const { return path_; }

private:
    SqliteKeyValueStore(std::string path, sqlite3* db);

    static OpenResult OpenFile(const std::string& path);
    bool Prepare(std::string& error);
    bool Load(std::vector<std::string>& warnings, std::string& error);
    bool WriteChanges(std::string& error);
    void RollBack();

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* selectAll_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* deleteOne_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    // Reused by every Save(), so a save of a few keys allocates next to nothing.
    std::vector<const std::string*> deletions_;
    std::vector<const std::pair<const std::string, StoredValue>*> writes_;

    // Memory, and in its saved snapshot what the file holds as of the last successful save.
    MemoryKeyValueStore cache_;
    // DeleteAll() must also remove rows that Load() could not read and so never cached.
    bool clearFileOnSave_ = false;
    std::string lastError_;
};

}  // namespace engine

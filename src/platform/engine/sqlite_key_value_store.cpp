#include "platform/engine/sqlite_key_value_store.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include <unistd.h>

namespace engine {

namespace {

namespace fs = std::filesystem;

// Written into the file header when the store is created, so a file of ours can be told apart
// from any other SQLite database before SQLite writes anything to it ("KVST").
constexpr int32_t kApplicationId = 0x4B565354;
// Raised whenever the table layout changes; a file of a newer layout is refused, not rewritten.
constexpr int kSchemaVersion = 1;
// Only a second process on the same file can hold the lock; waiting longer would stall a frame.
constexpr int kBusyTimeoutMs = 500;
constexpr std::string_view kMemoryPath = ":memory:";

// `value` has no declared type on purpose: SQLite then keeps each value in the storage class it
// was bound with. A REAL column would store -0.0 as the integer 0.
constexpr const char* kCreateTable =
    "CREATE TABLE kv_store ("
    " name TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL CHECK (type IN ('int', 'float', 'string')),"
    " value"
    ") WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT name, type, value FROM kv_store";
constexpr const char* kUpsert =
    "INSERT INTO kv_store (name, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (name) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDeleteOne = "DELETE FROM kv_store WHERE name = ?1";
constexpr const char* kDeleteAll = "DELETE FROM kv_store";

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string NotAStore(const std::string& path, const std::string& why) {
    return Quoted(path) + " is not a key-value store: " + why;
}

using Refusal = SqliteKeyValueStore::Refusal;

struct FileCheck {
    bool isNew = false;  // missing or empty: the store creates its table in it
    std::string error;
    Refusal refusal = Refusal::None;
};

FileCheck Unusable(std::string error) { return {.isNew = false, .error = std::move(error), .refusal = Refusal::Unusable}; }
FileCheck Foreign(std::string error) { return {.isNew = false, .error = std::move(error), .refusal = Refusal::NotOurs}; }

// A journal that SQLite left whole beside `path` (its header says so): a transaction on the file
// was cut short, and the file holds part of it until the journal is rolled back.
bool HotJournalBeside(const std::string& path) {
    static constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    std::ifstream in(path + "-journal", std::ios::binary);
    unsigned char header[sizeof kJournalMagic] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    return in.gcount() == sizeof header && std::memcmp(header, kJournalMagic, sizeof header) == 0;
}

// What any open by SQLite would do first: put back what the journal says the file held. Only
// then does the file say what it is (a first start cut short rolls back to an empty file).
void RollBackJournal(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close_v2(db);
}

// Looks at the file without SQLite, so that a file that is not ours is never opened by it (even
// a reader may roll back a journal or checkpoint a log, which would change the file), unless a
// journal beside it must be rolled back first: the file is then judged as it was before the
// transaction that was cut short.
FileCheck CheckFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) return {.isNew = true, .error = {}, .refusal = Refusal::None};
    if (ec) return Unusable("cannot use " + Quoted(path) + " as a key-value store: " + ec.message());
    if (fs::is_directory(status)) return Unusable("cannot use " + Quoted(path) + " as a key-value store: it is a directory");
    // A pipe or a device could block the first read forever.
    if (!fs::is_regular_file(status)) {
        return Unusable("cannot use " + Quoted(path) + " as a key-value store: it is not a regular file");
    }

    if (HotJournalBeside(path)) RollBackJournal(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return Unusable("cannot read the key-value store " + Quoted(path));
    unsigned char header[100] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    const std::streamsize got = in.gcount();
    if (got == 0) return {.isNew = true, .error = {}, .refusal = Refusal::None};

    static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    if (got < static_cast<std::streamsize>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0) {
        return Foreign(NotAStore(path, "it is not an SQLite database"));
    }
    const uint32_t applicationId = uint32_t{header[68]} << 24 | uint32_t{header[69]} << 16 |
                                   uint32_t{header[70]} << 8 | uint32_t{header[71]};
    if (applicationId != static_cast<uint32_t>(kApplicationId)) {
        return Foreign(NotAStore(path, "it is an SQLite database of another program"));
    }
    return {};
}

// SQLite's own verdict on a file it could not read: its pages do not hold together.
bool IsDamage(sqlite3* db) {
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// The first column of the first row of `sql` (a constant statement).
template <typename T>
std::optional<T> QueryOne(sqlite3* db, const char* sql, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return std::nullopt;
    }
    std::optional<T> result;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        if constexpr (std::is_same_v<T, std::string>) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            result = text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
        } else {
            result = static_cast<T>(sqlite3_column_int64(statement, 0));
        }
    } else if (rc == SQLITE_DONE) {
        error = "no result";
    } else {
        error = sqlite3_errmsg(db);
    }
    sqlite3_finalize(statement);
    return result;
}

std::string ColumnString(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes)) : std::string();
}

// Rows are written only by Save(), but the file is the player's: anything else reads as nothing.
std::optional<StoredValue> DecodeValue(std::string_view type, sqlite3_stmt* row, int column) {
    const int storage = sqlite3_column_type(row, column);
    if (type == "int") {
        if (storage != SQLITE_INTEGER) return std::nullopt;
        const int64_t value = sqlite3_column_int64(row, column);
        if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
        return static_cast<int32_t>(value);
    }
    if (type == "float") {
        // SQLite cannot hold a NaN: binding one stores NULL.
        if (storage == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
        if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) return std::nullopt;
        const double value = sqlite3_column_double(row, column);
        if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) return std::nullopt;
        // Exact for every value Save() wrote: each came from a float.
        return static_cast<float>(value);
    }
    if (type == "string") {
        if (storage != SQLITE_TEXT) return std::nullopt;
        return ColumnString(row, column);
    }
    return std::nullopt;
}

std::string_view StorageName(int storage) {
    switch (storage) {
        case SQLITE_INTEGER: return "integer";
        case SQLITE_FLOAT: return "real";
        case SQLITE_TEXT: return "text";
        case SQLITE_BLOB: return "blob";
        default: return "null";
    }
}

// Bit for bit, so that a change between 0 and -0 is saved and a NaN does not count as a change.
bool SameValue(const StoredValue& a, const StoredValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* value = std::get_if<float>(&a)) {
        return std::bit_cast<uint32_t>(*value) == std::bit_cast<uint32_t>(std::get<float>(b));
    }
    return a == b;
}

bool BindText(sqlite3_stmt* statement, int index, const std::string& text) {
    return sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
}

bool BindValue(sqlite3_stmt* statement, int typeIndex, int valueIndex, const StoredValue& value) {
    if (const int32_t* number = std::get_if<int32_t>(&value)) {
        return sqlite3_bind_text(statement, typeIndex, "int", -1, SQLITE_STATIC) == SQLITE_OK &&
               sqlite3_bind_int(statement, valueIndex, *number) == SQLITE_OK;
    }
    if (const float* number = std::get_if<float>(&value)) {
        return sqlite3_bind_text(statement, typeIndex, "float", -1, SQLITE_STATIC) == SQLITE_OK &&
               sqlite3_bind_double(statement, valueIndex, static_cast<double>(*number)) == SQLITE_OK;
    }
    return sqlite3_bind_text(statement, typeIndex, "string", -1, SQLITE_STATIC) == SQLITE_OK &&
           BindText(statement, valueIndex, std::get<std::string>(value));
}

// Steps a statement that returns no rows and readies it for the next use.
bool Run(sqlite3* db, sqlite3_stmt* statement, std::string& error) {
    const bool ok = sqlite3_step(statement) == SQLITE_DONE;
    if (!ok) error = sqlite3_errmsg(db);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return ok;
}

bool CreateSchema(sqlite3* db, std::string& error) {
    if (!Exec(db, "BEGIN IMMEDIATE", error)) return false;
    // The file was empty when we looked; if it holds anything now, someone else is writing it.
    // (Inside a write transaction even an empty file counts one page, so look at its content.)
    const std::optional<int64_t> objects = QueryOne<int64_t>(db, "SELECT count(*) FROM sqlite_master", error);
    const std::optional<int64_t> applicationId = QueryOne<int64_t>(db, "PRAGMA application_id", error);
    bool ok = objects && applicationId;
    if (ok && (*objects != 0 || *applicationId != 0)) {
        error = "the file changed while it was being opened";
        ok = false;
    }
    // One transaction: a crash leaves either an empty file or a complete store, never a
    // half-made file that the next start would refuse as foreign.
    const std::string setApplicationId = "PRAGMA application_id = " + std::to_string(kApplicationId);
    const std::string setVersion = "PRAGMA user_version = " + std::to_string(kSchemaVersion);
    ok = ok && Exec(db, kCreateTable, error) && Exec(db, setApplicationId.c_str(), error) &&
         Exec(db, setVersion.c_str(), error) && Exec(db, "COMMIT", error);
    if (!ok && !sqlite3_get_autocommit(db)) {
        std::string ignored;
        Exec(db, "ROLLBACK", ignored);
    }
    return ok;
}

struct SchemaCheck {
    std::string error;
    Refusal refusal = Refusal::None;
};

SchemaCheck CheckSchema(sqlite3* db, const std::string& path) {
    std::string error;
    auto unreadable = [&] {
        if (IsDamage(db)) return SchemaCheck{"the key-value store " + Quoted(path) + " is damaged (" + error + ")", Refusal::Damaged};
        return SchemaCheck{"cannot read the key-value store " + Quoted(path) + ": " + error, Refusal::Unusable};
    };
    const std::optional<int64_t> applicationId = QueryOne<int64_t>(db, "PRAGMA application_id", error);
    if (!applicationId) return unreadable();
    if (*applicationId != kApplicationId) {
        return {NotAStore(path, "it is an SQLite database of another program"), Refusal::NotOurs};
    }

    const std::optional<int64_t> version = QueryOne<int64_t>(db, "PRAGMA user_version", error);
    if (!version) return unreadable();
    if (*version > kSchemaVersion) {
        return {Quoted(path) + " holds a key-value store of a newer version (" + std::to_string(*version) +
                    "); this build reads version " + std::to_string(kSchemaVersion),
                Refusal::NotOurs};
    }
    if (*version < kSchemaVersion) {
        return {NotAStore(path, "its layout version " + std::to_string(*version) + " is unknown"), Refusal::NotOurs};
    }

    const std::optional<int64_t> tables = QueryOne<int64_t>(
        db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'kv_store'", error);
    if (!tables) return unreadable();
    if (*tables != 1) return {NotAStore(path, "it has no kv_store table"), Refusal::NotOurs};
    return {};
}

// SQLite's reports may span lines; a log or an error line must not.
std::string OneLine(std::string_view text) {
    constexpr std::string_view kHeading = "*** in database main ***";
    if (text.starts_with(kHeading)) text.remove_prefix(kHeading.size());
    std::string line;
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            if (!line.empty() && !line.ends_with("; ")) line += "; ";
        } else {
            line += c;
        }
    }
    while (line.ends_with("; ")) line.resize(line.size() - 2);
    return line;
}

// SQLite's quick integrity check: what it found wrong first (empty when the file is whole), or
// `error` when the check itself could not run.
std::string QuickCheck(sqlite3* db, std::string& error) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &statement, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
        return IsDamage(db) ? error : std::string();
    }
    std::string problem;
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) {
        std::string verdict = ColumnString(statement, 0);
        if (verdict != "ok") problem = OneLine(verdict);
    } else {
        error = sqlite3_errmsg(db);
        if (IsDamage(db)) problem = error;
    }
    sqlite3_finalize(statement);
    return problem;
}

}  // namespace

SqliteKeyValueStore::SqliteKeyValueStore(std::string path, sqlite3* db) : path_(std::move(path)), db_(db) {}

SqliteKeyValueStore::~SqliteKeyValueStore() {
    for (sqlite3_stmt* statement : {selectAll_, upsert_, deleteOne_, deleteAll_, begin_, commit_, rollback_}) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db_);
}

SqliteKeyValueStore::OpenResult SqliteKeyValueStore::Open(const std::string& path, OnDamage onDamage) {
    OpenResult result = OpenFile(path);
    if (result.refusal != Refusal::Damaged || onDamage != OnDamage::StartOver) return result;
    // Nothing in a damaged file can be trusted, so starting over means a new file, not a repair.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        fs::remove(path + suffix, ec);
        if (ec) {
            return {.store = nullptr,
                    .error = "cannot delete the damaged key-value store " + Quoted(path + suffix) + ": " + ec.message(),
                    .refusal = Refusal::Unusable,
                    .warnings = {}};
        }
    }
    OpenResult fresh = OpenFile(path);
    if (fresh) {
        fresh.warnings.insert(fresh.warnings.begin(),
                              "the key-value store " + Quoted(path) + " was damaged; it has been started over empty");
    }
    return fresh;
}

SqliteKeyValueStore::OpenResult SqliteKeyValueStore::OpenFile(const std::string& path) {
    OpenResult result;
    if (path.empty()) {
        result.error = "cannot open a key-value store without a path";
        result.refusal = Refusal::Unusable;
        return result;
    }

    const bool inMemory = path == kMemoryPath;
    bool isNew = true;
    // What SQLite may make beside the file; on a refusal, whatever it made goes again.
    std::vector<std::string> madeBeside;
    if (!inMemory) {
        FileCheck check = CheckFile(path);
        if (!check.error.empty()) {
            result.error = std::move(check.error);
            result.refusal = check.refusal;
            return result;
        }
        isNew = check.isNew;
        const fs::path parent = fs::path(path).parent_path();
        std::error_code ec;
        if (isNew && !parent.empty() && !fs::exists(parent, ec)) {
            fs::create_directories(parent, ec);
            if (ec) {
                result.error = "cannot create the directory " + Quoted(parent.string()) + " of the key-value store " +
                               Quoted(path) + ": " + ec.message();
                result.refusal = Refusal::Unusable;
                return result;
            }
        }
        // The log and its index are made beside the file, so its folder must be writable too.
        const std::string folder = parent.empty() ? std::string(".") : parent.string();
        if ((!isNew || fs::exists(path, ec)) && ::access(path.c_str(), W_OK) != 0) {
            result.error = "the key-value store " + Quoted(path) + " cannot be written: the file is read-only";
            result.refusal = Refusal::NotWritable;
            return result;
        }
        if (::access(folder.c_str(), W_OK) != 0) {
            result.error = "the key-value store " + Quoted(path) + " cannot be written: its folder " + Quoted(folder) +
                           " is read-only";
            result.refusal = Refusal::NotWritable;
            return result;
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            if (!fs::exists(path + suffix, ec)) madeBeside.push_back(path + suffix);
        }
    }

    // An existing file is never created afresh: if it vanished since we looked, opening fails.
    const int flags = SQLITE_OPEN_READWRITE | (isNew ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    // Owned from here on, even when the open failed: the handle must be closed either way.
    std::unique_ptr<SqliteKeyValueStore> store(new SqliteKeyValueStore(path, db));
    auto refuse = [&](Refusal refusal, std::string error) {
        store.reset();
        for (const std::string& file : madeBeside) {
            std::error_code ec;
            fs::remove(file, ec);
        }
        result.error = std::move(error);
        result.refusal = refusal;
        return std::move(result);
    };
    if (rc != SQLITE_OK) {
        return refuse(Refusal::Unusable, "cannot open the key-value store " + Quoted(path) + ": " +
                                             (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        return refuse(Refusal::NotWritable, "the key-value store " + Quoted(path) + " cannot be written: SQLite opened it read-only");
    }
    // Until the store is accepted, closing it must not write a leftover log into the file.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    auto damaged = [&](const std::string& why) {
        return refuse(Refusal::Damaged, "the key-value store " + Quoted(path) + " is damaged (" + why + ")");
    };
    auto failed = [&](const std::string& doing, const std::string& why) {
        return IsDamage(db) ? damaged(why) : refuse(Refusal::Unusable, doing + Quoted(path) + ": " + why);
    };

    std::string error;
    // The statement journal and sorts stay in memory: a save then touches no file but the log.
    if (!Exec(db, "PRAGMA temp_store = MEMORY", error)) return failed("cannot set up the key-value store ", error);
    if (!isNew) {
        // The first read rolls back whatever a crash left half done. A first start cut short
        // rolls back to an empty file, which is a new store, not a foreign one.
        const std::optional<int64_t> objects = QueryOne<int64_t>(db, "SELECT count(*) FROM sqlite_master", error);
        if (!objects) return failed("cannot read the key-value store ", error);
        const std::optional<int64_t> applicationId = QueryOne<int64_t>(db, "PRAGMA application_id", error);
        if (!applicationId) return failed("cannot read the key-value store ", error);
        isNew = *objects == 0 && *applicationId == 0;
    }
    if (isNew) {
        if (!CreateSchema(db, error)) return failed("cannot create the key-value store ", error);
    } else {
        SchemaCheck schema = CheckSchema(db, path);
        if (!schema.error.empty()) return refuse(schema.refusal, std::move(schema.error));
        // Every page and index is walked: a cut or overwritten file is refused here, before a
        // damaged record could be read as a first session and saved over what is left.
        if (std::string problem = QuickCheck(db, error); !problem.empty()) return damaged(problem);
        if (!error.empty()) return failed("cannot check the key-value store ", error);
    }

    // Everything is checked and read before the switch to the log below, the first write to a
    // file that was already there: a file refused up to here is left as it was.
    if (!store->Prepare(error)) {
        // A plain SQL error here means the statements do not fit the table: another layout.
        if ((sqlite3_errcode(db) & 0xff) != SQLITE_ERROR) return failed("cannot read the key-value store ", error);
        return refuse(Refusal::NotOurs, NotAStore(path, "its kv_store table has another layout (" + error + ")"));
    }
    if (!store->Load(result.warnings, error)) return failed("cannot read the key-value store ", error);

    if (!inMemory) {
        // A write-ahead log with a sync at every commit: a Save() that returned survives a crash
        // or a power cut, and one cut short leaves the previous save whole.
        const std::optional<std::string> mode = QueryOne<std::string>(db, "PRAGMA journal_mode = WAL", error);
        if (!mode) return failed("cannot set up the key-value store ", error);
        if (*mode != "wal") {
            result.warnings.push_back("the key-value store " + Quoted(path) + " runs without a write-ahead log (journal mode " +
                                      *mode + ")");
        }
        if (!Exec(db, "PRAGMA synchronous = FULL", error)) return failed("cannot set up the key-value store ", error);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    result.store = std::move(store);
    return result;
}

bool SqliteKeyValueStore::Prepare(std::string& error) {
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {kSelectAll, &selectAll_}, {kUpsert, &upsert_},          {kDeleteOne, &deleteOne_}, {kDeleteAll, &deleteAll_},
        {"BEGIN IMMEDIATE", &begin_}, {"COMMIT", &commit_}, {"ROLLBACK", &rollback_}};
    for (const auto& [sql, statement] : statements) {
        if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
    }
    return true;
}

bool SqliteKeyValueStore::Load(std::vector<std::string>& warnings, std::string& error) {
    MemoryKeyValueStore::Snapshot saved;
    int rc;
    while ((rc = sqlite3_step(selectAll_)) == SQLITE_ROW) {
        std::string key = ColumnString(selectAll_, 0);
        const std::string type = ColumnString(selectAll_, 1);
        std::optional<StoredValue> value = DecodeValue(type, selectAll_, 2);
        if (!value) {
            // Left in the file as it is: only a write to the key or DeleteAll() replaces it.
            warnings.push_back("the key-value store " + Quoted(path_) + " has an unreadable value under the key '" + key +
                               "' (type '" + type + "', stored as " +
                               std::string(StorageName(sqlite3_column_type(selectAll_, 2))) + "); it reads as missing");
            continue;
        }
        saved.emplace(std::move(key), std::move(*value));
    }
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db_);
    sqlite3_reset(selectAll_);
    if (rc != SQLITE_DONE) return false;
    cache_ = MemoryKeyValueStore(std::move(saved));
    return true;
}

int32_t SqliteKeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    return cache_.GetInt(key, defaultValue);
}

float SqliteKeyValueStore::GetFloat(const std::string& key, float defaultValue) const {
    return cache_.GetFloat(key, defaultValue);
}

std::string SqliteKeyValueStore::GetString(const std::string& key, const std::string& defaultValue) const {
    return cache_.GetString(key, defaultValue);
}

std::optional<StoredValue> SqliteKeyValueStore::Get(const std::string& key) const { return cache_.Get(key); }

bool SqliteKeyValueStore::HasKey(const std::string& key) const { return cache_.HasKey(key); }

void SqliteKeyValueStore::SetInt(const std::string& key, int32_t value) { cache_.SetInt(key, value); }

void SqliteKeyValueStore::SetFloat(const std::string& key, float value) { cache_.SetFloat(key, value); }

void SqliteKeyValueStore::SetString(const std::string& key, const std::string& value) { cache_.SetString(key, value); }

void SqliteKeyValueStore::DeleteKey(const std::string& key) { cache_.DeleteKey(key); }

void SqliteKeyValueStore::DeleteAll() {
    cache_.DeleteAll();
    clearFileOnSave_ = true;
}

bool SqliteKeyValueStore::Save() {
    std::string error;
    if (!WriteChanges(error)) {
        lastError_ = "cannot save the key-value store " + Quoted(path_) + ": " + error;
        return false;
    }
    cache_.Save();  // the file now holds memory: remember that as the saved state
    clearFileOnSave_ = false;
    lastError_.clear();
    return true;
}

bool SqliteKeyValueStore::WriteChanges(std::string& error) {
    const MemoryKeyValueStore::Snapshot& values = cache_.Values();
    const MemoryKeyValueStore::Snapshot& saved = cache_.SavedSnapshot();

    // Only what differs from the last save is written, so a save costs little when most of the
    // store is unchanged; the saved snapshot moves on only once the commit has gone through.
    deletions_.clear();
    writes_.clear();
    if (!clearFileOnSave_) {
        for (const auto& [key, value] : saved) {
            if (!values.contains(key)) deletions_.push_back(&key);
        }
    }
    for (const auto& entry : values) {
        auto it = saved.find(entry.first);
        if (clearFileOnSave_ || it == saved.end() || !SameValue(it->second, entry.second)) writes_.push_back(&entry);
    }
    if (!clearFileOnSave_ && deletions_.empty() && writes_.empty()) return true;

    if (!Run(db_, begin_, error)) return false;
    bool ok = !clearFileOnSave_ || Run(db_, deleteAll_, error);
    for (size_t i = 0; ok && i < deletions_.size(); ++i) {
        ok = BindText(deleteOne_, 1, *deletions_[i]) && Run(db_, deleteOne_, error);
    }
    for (size_t i = 0; ok && i < writes_.size(); ++i) {
        ok = BindText(upsert_, 1, writes_[i]->first) && BindValue(upsert_, 2, 3, writes_[i]->second) &&
             Run(db_, upsert_, error);
    }
    ok = ok && Run(db_, commit_, error);
    if (!ok) {
        if (error.empty()) error = sqlite3_errmsg(db_);  // a bind failed
        RollBack();
    }
    return ok;
}

void SqliteKeyValueStore::RollBack() {
    // Some failures end the transaction by themselves; any other leaves it for us to undo.
    if (!sqlite3_get_autocommit(db_)) {
        std::string ignored;
        Run(db_, rollback_, ignored);
    }
    for (sqlite3_stmt* statement : {upsert_, deleteOne_}) {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
}

}  // namespace engine

/*
 * Checks that values written to a key-value store come back with the same type and bits, that
 * saved changes survive a restart while unsaved ones do not, and that a failed save or open leaves
 * the file's contents as they were. The typed tests run against a memory and an SQLite back-end,
 * the fixture swapping its store for a restarted one. The later tests work on SQLite databases,
 * where a second raw connection plants faults, holds locks or reads rows back. Writes stay in the
 * store's memory until Save, so tests save before they restart or reopen.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <unistd.h>

#include "platform/engine/memory_key_value_store.h"
#include "platform/engine/sqlite_key_value_store.h"
#include "store_files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using testing::RawDb;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Fails the test when the file does not open cleanly, but still returns a store (one that keeps
// nothing), so the test runs on to its end and its temporary directory is removed.
std::unique_ptr<SqliteKeyValueStore> OpenOrFail(const std::string& path) {
    SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
    EXPECT_TRUE(result) << result.error;
    // The part after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(result.warnings.empty()) << result.warnings.front();
    return result ? std::move(result.store) : std::move(SqliteKeyValueStore::Open(":memory:").store);
}

// Each back-end knows how to start a store and how to start the app again on the same storage.
struct MemoryBackend {
    static std::unique_ptr<KeyValueStore> Create(const TempDir&) { return std::make_unique<MemoryKeyValueStore>(); }
    static std::unique_ptr<KeyValueStore> Restart(std::unique_ptr<KeyValueStore> old, const TempDir&) {
        // Restarted() builds the new store from the last saved snapshot, not from the current
        // values. The old store is a by-value parameter, so it is still alive while this reads it.
        // The cast holds because Create made this very type.
        return std::make_unique<MemoryKeyValueStore>(static_cast<MemoryKeyValueStore&>(*old).Restarted());
    }
};

struct SqliteBackend {
    static std::unique_ptr<KeyValueStore> Create(const TempDir& dir) { return OpenOrFail(dir.File("store.db")); }
    static std::unique_ptr<KeyValueStore> Restart(std::unique_ptr<KeyValueStore> old, const TempDir& dir) {
        old.reset();  // the process ends before the next one opens the file
        return OpenOrFail(dir.File("store.db"));
    }
};

template <typename Backend>
class KeyValueStoreContract : public ::testing::Test {
protected:
    // Destroys the store the test has used so far. A reference taken from it earlier dangles
    // afterwards, which is why the tests go through this->store once they have restarted.
    void Restart() { store = Backend::Restart(std::move(store), dir); }

    // Declared before the store: its path is needed to create the store, and members are destroyed
    // in reverse order, so the file is closed before its directory goes.
    TempDir dir;
    std::unique_ptr<KeyValueStore> store = Backend::Create(dir);
};

using Backends = ::testing::Types<MemoryBackend, SqliteBackend>;
// Instantiates each TYPED_TEST once per back-end. The fixture is then a dependent base class, so
// the test bodies must reach its members through this->.
TYPED_TEST_SUITE(KeyValueStoreContract, Backends);

TYPED_TEST(KeyValueStoreContract, MissingKeyReadsAsTheDefault) {
    KeyValueStore& store = *this->store;
    EXPECT_EQ(store.GetInt("missing"), 0);
    EXPECT_EQ(store.GetInt("missing", -7), -7);
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("missing", "fallback"), "fallback");
    // Asked after the reads with defaults, so a read that stored its default under the key would
    // be caught here.
    EXPECT_FALSE(store.HasKey("missing"));
    EXPECT_FALSE(store.Get("missing").has_value());
}

TYPED_TEST(KeyValueStoreContract, EachTypeReadsBackOnlyAsItself) {
    KeyValueStore& store = *this->store;
    store.SetInt("int", 42);
    store.SetFloat("float", 1.5f);
    store.SetString("string", "text");

    EXPECT_EQ(store.GetInt("int", -1), 42);
    EXPECT_EQ(store.GetFloat("float", -1.0f), 1.5f);
    EXPECT_EQ(store.GetString("string", "default"), "text");
    // Compares the variant as a whole, so both the held type and the value must match.
    EXPECT_EQ(store.Get("float"), StoredValue(1.5f));

    // A key of another type is not converted, even where a conversion would look harmless.
    EXPECT_EQ(store.GetFloat("int", -1.0f), -1.0f);
    EXPECT_EQ(store.GetString("int", "default"), "default");
    EXPECT_EQ(store.GetInt("float", -1), -1);
    EXPECT_EQ(store.GetString("float", "default"), "default");
    EXPECT_EQ(store.GetInt("string", -1), -1);
    EXPECT_EQ(store.GetFloat("string", -1.0f), -1.0f);
    // Presence does not depend on type: the mismatched reads above gave defaults although the keys
    // exist, and they must not have removed anything.
    for (const char* key : {"int", "float", "string"}) EXPECT_TRUE(store.HasKey(key)) << key;
}

TYPED_TEST(KeyValueStoreContract, WritingAnotherTypeReplacesTheValueAndItsType) {
    KeyValueStore& store = *this->store;
    store.SetInt("key", 1);
    // Saving the integer first puts it in storage, so the second save has to replace a stored
    // value of another type rather than add a new key.
    ASSERT_TRUE(store.Save());
    store.SetString("key", "now text");
    ASSERT_TRUE(store.Save());
    this->Restart();

    EXPECT_EQ(this->store->GetString("key"), "now text");
    EXPECT_EQ(this->store->GetInt("key", -1), -1);
}

TYPED_TEST(KeyValueStoreContract, DeletionsReachStorageWithTheNextSave) {
    KeyValueStore& store = *this->store;
    store.SetInt("kept", 1);
    store.SetInt("deleted", 2);
    ASSERT_TRUE(store.Save());

    store.DeleteKey("deleted");
    // Deleting a key that was never stored is no error, and the save below must still succeed.
    store.DeleteKey("never there");
    EXPECT_FALSE(store.HasKey("deleted"));
    EXPECT_EQ(store.GetInt("deleted", -1), -1);
    ASSERT_TRUE(store.Save());
    this->Restart();
    EXPECT_FALSE(this->store->HasKey("deleted"));
    EXPECT_EQ(this->store->GetInt("kept"), 1);

    this->store->DeleteAll();
    EXPECT_FALSE(this->store->HasKey("kept"));
    // Written after DeleteAll but before the save, so a single save has to carry out both: the old
    // keys go and this one stays.
    this->store->SetString("after", "x");
    ASSERT_TRUE(this->store->Save());
    this->Restart();
    EXPECT_FALSE(this->store->HasKey("kept"));
    EXPECT_EQ(this->store->GetString("after"), "x");
}

TYPED_TEST(KeyValueStoreContract, OnlySavedValuesSurviveARestart) {
    KeyValueStore& store = *this->store;
    store.SetInt("saved", 1);
    store.SetString("changed later", "saved text");
    ASSERT_TRUE(store.Save());
    // Three kinds of unsaved change follow: a new key, a new value for a saved key, and a
    // deletion. The restart must undo them all, so "saved" reads 1 again.
    store.SetInt("unsaved", 2);
    store.SetString("changed later", "unsaved text");
    store.DeleteKey("saved");

    // No Save comes first, so this also shows that destroying a store does not write its pending
    // changes.
    this->Restart();
    EXPECT_EQ(this->store->GetInt("saved"), 1);
    EXPECT_EQ(this->store->GetString("changed later"), "saved text");
    EXPECT_FALSE(this->store->HasKey("unsaved"));
}

TYPED_TEST(KeyValueStoreContract, ValuesComeBackExactlyAfterARestart) {
    // Edge values of each type. The string with a zero byte is given its length, 3, because a
    // plain literal would end at the zero. The 200000-character string is longer than SQLite's
    // largest page, 65536 bytes, so it cannot fit in one.
    const std::vector<std::pair<std::string, StoredValue>> cases = {
        {"int max", std::numeric_limits<int32_t>::max()},
        {"int min", std::numeric_limits<int32_t>::min()},
        {"float tenth", 0.1f},
        {"float negative zero", -0.0f},
        {"float smallest subnormal", std::numeric_limits<float>::denorm_min()},
        {"float max", std::numeric_limits<float>::max()},
        {"float lowest", std::numeric_limits<float>::lowest()},
        {"float infinity", std::numeric_limits<float>::infinity()},
        {"float minus infinity", -std::numeric_limits<float>::infinity()},
        {"float nan", std::numeric_limits<float>::quiet_NaN()},
        {"string empty", std::string()},
        {"string with zero byte", std::string("a\0b", 3)},
        {"string utf-8", std::string("caf\xC3\xA9 \xE2\x9C\x93")},
        {"string sql", std::string("'); DROP TABLE kv_store; --")},
        {"string long", std::string(200000, 'x')},
        {"", std::string("empty key")},
        {"key with 'quotes' and \"more\"", 7},
    };
    for (const auto& [key, value] : cases) {
        // The init-capture gives the lambda an ordinary reference to key, which is a structured
        // binding and not captured directly by every compiler.
        std::visit([&, &key = key](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // The lambda is instantiated once per alternative of the variant, and if constexpr
            // keeps just the setter for that type, so no value is converted on its way in.
            if constexpr (std::is_same_v<T, int32_t>) this->store->SetInt(key, v);
            if constexpr (std::is_same_v<T, float>) this->store->SetFloat(key, v);
            if constexpr (std::is_same_v<T, std::string>) this->store->SetString(key, v);
        }, value);
    }
    ASSERT_TRUE(this->store->Save()) << this->store->LastError();
    this->Restart();

    for (const auto& [key, value] : cases) {
        const std::optional<StoredValue> read = this->store->Get(key);
        ASSERT_TRUE(read.has_value()) << key;
        // Must pass before the comparison below, since std::get<float> throws when the variant
        // holds another type.
        ASSERT_EQ(read->index(), value.index()) << key;
        if (const float* expected = std::get_if<float>(&value)) {
            // Floats are compared by their bits because == would mislead twice: a NaN is unequal
            // to itself, and -0.0f equals 0.0f although their bits are 0x80000000 and 0.
            EXPECT_EQ(std::bit_cast<uint32_t>(std::get<float>(*read)), std::bit_cast<uint32_t>(*expected)) << key;
        } else {
            EXPECT_EQ(*read, value) << key;
        }
    }
}

TEST(MemoryKeyValueStore, FailedSaveLeavesTheSnapshotAndTheNextSaveWritesEverything) {
    MemoryKeyValueStore store;
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());

    store.SetInt("a", 2);
    // Applies to one save only: the Save right after it fails, and the later one goes through
    // without any reset.
    store.FailNextSave("disk full");
    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.LastError(), "disk full");
    // The failed save leaves two states side by side: the snapshot still holds 1, which a restart
    // would see, while memory holds 2.
    EXPECT_EQ(store.SavedSnapshot(), MemoryKeyValueStore::Snapshot({{"a", 1}}));
    EXPECT_EQ(store.GetInt("a"), 2);
    EXPECT_EQ(store.Restarted().GetInt("a"), 1);

    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.LastError(), "");
    EXPECT_EQ(store.SavedSnapshot(), MemoryKeyValueStore::Snapshot({{"a", 2}}));
    // Save was called three times, and the middle call failed: two saves out of three attempts.
    EXPECT_EQ(store.SaveCount(), 2);
    EXPECT_EQ(store.SaveAttemptCount(), 3);
}

class SqliteKeyValueStoreTest : public ::testing::Test {
protected:
    std::string Path() const { return dir.File("store.db"); }

    TempDir dir;
};

TEST_F(SqliteKeyValueStoreTest, NewFileIsMadeInMissingDirectoriesWithAWriteAheadLog) {
    const std::string path = dir.File("a/b/store.db");
    {
        auto store = OpenOrFail(path);
        ASSERT_TRUE(store);
        store->SetInt("x", 1);
        ASSERT_TRUE(store->Save());
    }
    // Write-ahead logging is recorded in the database file itself, so a fresh connection still
    // reports it after the store has closed.
    EXPECT_EQ(RawDb(path).Text("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(OpenOrFail(path)->GetInt("x"), 1);
}

TEST_F(SqliteKeyValueStoreTest, EmptyFileIsTakenAsANewStore) {
    WriteBytes(Path(), "");
    auto store = OpenOrFail(Path());
    ASSERT_TRUE(store);
    store->SetString("k", "v");
    ASSERT_TRUE(store->Save());
    store.reset();
    EXPECT_EQ(OpenOrFail(Path())->GetString("k"), "v");
}

// A first start killed while its creating transaction had spilled pages into the new file:
// the file's first page is not yet written, and a hot journal beside it says the file was
// empty. SQLite rolls it back to that, and the store is a new one.
TEST_F(SqliteKeyValueStoreTest, AFileWhoseCreationWasCutShortIsRolledBackAndTakenAsNew) {
    const std::string making = dir.File("making.db");
    {
        // The transaction inserts 200 rows of 1000 random bytes, about 200,000 bytes, through a
        // cache of two pages. It is left open while the files are copied, because closing the
        // connection would roll it back and remove its journal.
        RawDb writer(making);
        // A tiny cache, so that the transaction writes pages to the file before it commits.
        writer.Exec("PRAGMA cache_size = 2; BEGIN; CREATE TABLE filler (x); "
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                    "INSERT INTO filler SELECT randomblob(1000) FROM n");
        // The files as a kill -9 leaves them: the copies have no process holding them.
        fs::copy_file(making, Path());
        // SQLite looks for a rollback journal under the database's own name plus "-journal", so
        // the copy has to be renamed along with the database.
        fs::copy_file(making + "-journal", Path() + "-journal");
    }
    // These two checks guard the setup: without spilled pages, or with the first page already
    // written, the test would pass without meeting the case it is about. rfind with position 0
    // returns 0 only when the text is at the very start.
    ASSERT_GT(ReadBytes(Path()).size(), 0u) << "pages were spilled into the file";
    ASSERT_NE(ReadBytes(Path()).rfind("SQLite format 3", 0), 0u) << "its first page is not written yet";

    SqliteKeyValueStore::OpenResult opened = SqliteKeyValueStore::Open(Path());
    ASSERT_TRUE(opened) << opened.error;
    EXPECT_FALSE(opened.store->HasKey("x"));
    opened.store->SetInt("x", 1);
    ASSERT_TRUE(opened.store->Save());
    opened.store.reset();
    EXPECT_FALSE(fs::exists(Path() + "-journal"));
    EXPECT_EQ(OpenOrFail(Path())->GetInt("x"), 1);
}

TEST_F(SqliteKeyValueStoreTest, InMemoryPathWorksAndKeepsNothing) {
    auto store = OpenOrFail(":memory:");
    ASSERT_TRUE(store);
    store->SetInt("x", 1);
    EXPECT_TRUE(store->Save()) << store->LastError();
    EXPECT_EQ(store->GetInt("x"), 1);
    // Each open of ":memory:" gets a database of its own, so the second store is empty even though
    // the first is still open.
    EXPECT_FALSE(OpenOrFail(":memory:")->HasKey("x"));
}

// A trigger of the file aborts the transaction at one key, after other rows have been written
// in it: the deterministic stand-in for a crash or an I/O error in the middle of a save.
TEST_F(SqliteKeyValueStoreTest, SaveInterruptedMidwayLeavesThePreviousSaveWhole) {
    auto store = OpenOrFail(Path());
    store->SetInt("a", 1);
    store->SetInt("b", 2);
    store->DeleteKey("c");
    ASSERT_TRUE(store->Save());
    RawDb other(Path());
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open. The row
    // already written for "a" therefore goes back only if the store rolls the whole transaction
    // back.
    other.Exec("CREATE TRIGGER fail_save BEFORE INSERT ON kv_store WHEN NEW.name = 'zz poison'"
               " BEGIN SELECT RAISE(ABORT, 'injected failure'); END");

    store->SetInt("a", 10);  // written before the failing row: keys are written in order
    store->DeleteKey("b");
    store->SetString("zz poison", "x");
    EXPECT_FALSE(store->Save());
    EXPECT_NE(store->LastError().find("injected failure"), std::string::npos) << store->LastError();
    EXPECT_NE(store->LastError().find(Path()), std::string::npos) << store->LastError();
    // The failed save must not touch memory: the store still reads the new values, which the next
    // save needs.
    EXPECT_EQ(store->GetInt("a"), 10);
    EXPECT_EQ(store->GetString("zz poison"), "x");

    {
        // Opens the file a second time while the first store is still alive, to see what a restart
        // after the failed save would find: a is 1 and b is 2, not 10 and missing.
        SqliteKeyValueStore::OpenResult reopened = SqliteKeyValueStore::Open(Path());
        ASSERT_TRUE(reopened) << reopened.error;
        EXPECT_EQ(reopened.store->GetInt("a"), 1);
        EXPECT_EQ(reopened.store->GetInt("b"), 2);
        EXPECT_FALSE(reopened.store->HasKey("zz poison"));
    }

    // Memory still holds every change, so once the fault is gone the next save writes them all.
    other.Exec("DROP TRIGGER fail_save");
    ASSERT_TRUE(store->Save()) << store->LastError();
    EXPECT_EQ(store->LastError(), "");
    store.reset();
    auto restarted = OpenOrFail(Path());
    EXPECT_EQ(restarted->GetInt("a"), 10);
    EXPECT_FALSE(restarted->HasKey("b"));
    EXPECT_EQ(restarted->GetString("zz poison"), "x");
}

TEST_F(SqliteKeyValueStoreTest, SaveWhileAnotherWriterHoldsTheFileFailsPromptly) {
    auto store = OpenOrFail(Path());
    store->SetInt("a", 1);
    ASSERT_TRUE(store->Save());
    RawDb other(Path());
    // Takes the write lock at once, without writing anything, so the save below finds the file
    // locked.
    other.Exec("BEGIN IMMEDIATE");

    store->SetInt("a", 2);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(store->Save());
    // The lock is released only further down on this same thread, so a save that waited for it
    // without a limit would hang the test.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(store->LastError().find(Path()), std::string::npos) << store->LastError();

    other.Exec("COMMIT");
    // The failed save kept its change pending, so a plain retry writes 2 without another SetInt.
    EXPECT_TRUE(store->Save()) << store->LastError();
    store.reset();
    EXPECT_EQ(OpenOrFail(Path())->GetInt("a"), 2);
}

TEST_F(SqliteKeyValueStoreTest, UnreadableRowReadsAsMissingAndStaysInTheFile) {
    {
        auto store = OpenOrFail(Path());
        store->SetInt("good", 1);
        ASSERT_TRUE(store->Save());
    }
    {
        RawDb other(Path());
        // Written past the store, with a type and a value that contradict each other.
        other.Exec("INSERT INTO kv_store (name, type, value) VALUES ('bad', 'int', 'not a number')");
    }

    // Calls Open directly because a warning is expected here, and OpenOrFail would fail the test
    // on it.
    SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(Path());
    ASSERT_TRUE(result) << result.error;
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("'bad'"), std::string::npos) << result.warnings[0];
    EXPECT_FALSE(result.store->HasKey("bad"));
    EXPECT_EQ(result.store->GetInt("good"), 1);

    result.store->SetInt("good", 2);
    // The save after the bad row was skipped must leave that row alone; a save that rewrote the
    // table from memory would lose it.
    ASSERT_TRUE(result.store->Save());
    result.store.reset();
    EXPECT_EQ(RawDb(Path()).Text("SELECT value FROM kv_store WHERE name = 'bad'"), "not a number");
}

// Each case leaves a file at the path that is not a store we may use.
struct ForeignFileCase {
    // Also used as the file's name in the test's directory, so names must be unique and valid in a
    // path.
    const char* name;
    void (*make)(const std::string& path);
    // Text the error must contain, which shows that the file was refused for the expected reason
    // and not some other one.
    const char* errorPart;
};

// The cases run from files that are no database to a real store with a raised version number, so a
// check of the table's name alone would not be enough to refuse them.
const ForeignFileCase kForeignFiles[] = {
    {"random bytes",
     [](const std::string& path) {
         // A fixed seed gives the same bytes on every run.
         std::mt19937 random(7);
         std::string bytes(4096, '\0');
         for (char& byte : bytes) byte = static_cast<char>(random());
         WriteBytes(path, bytes);
     },
     "not an SQLite database"},
    {"short text", [](const std::string& path) { WriteBytes(path, "hello"); }, "not an SQLite database"},
    {"database of another program",
     [](const std::string& path) {
         RawDb(path).Exec("CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('p', 3)");
     },
     "another program"},
    {"another program's table of the same name",
     [](const std::string& path) {
         RawDb(path).Exec("CREATE TABLE kv_store (name TEXT PRIMARY KEY, type TEXT, value)");
     },
     "another program"},
    {"our header on a table of another layout",
     [](const std::string& path) {
         // Both numbers are kept in the database header, so here only the table's columns tell the
         // file from a store.
         RawDb(path).Exec("PRAGMA application_id = 1263948628; PRAGMA user_version = 1; CREATE TABLE kv_store (k TEXT)");
     },
     "another layout"},
    {"store of a newer version",
     [](const std::string& path) {
         {
             // The inner block closes the store before its version is changed through another
             // connection.
             auto store = OpenOrFail(path);
             store->SetInt("x", 1);
             ASSERT_TRUE(store->Save());
         }
         RawDb(path).Exec("PRAGMA user_version = 99");
     },
     "newer version"},
};

TEST_F(SqliteKeyValueStoreTest, FileThatIsNotOurStoreIsRefusedAndLeftAsItWas) {
    for (const ForeignFileCase& foreign : kForeignFiles) {
        SCOPED_TRACE(foreign.name);
        const std::string path = dir.File(std::string(foreign.name) + ".db");
        foreign.make(path);
        const std::string before = ReadBytes(path);
        // Listed after the file is made, so anything its making left behind is not blamed on Open.
        // The directory also holds the files of earlier cases, hence a comparison of counts
        // instead of a fixed number.
        const std::vector<fs::path> filesBefore{fs::directory_iterator(dir.File("")), fs::directory_iterator()};

        SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(foreign.errorPart), std::string::npos) << result.error;
        EXPECT_EQ(ReadBytes(path), before);
        const std::vector<fs::path> filesAfter{fs::directory_iterator(dir.File("")), fs::directory_iterator()};
        EXPECT_EQ(filesAfter.size(), filesBefore.size()) << "no journal or log left beside it";
    }
}

TEST_F(SqliteKeyValueStoreTest, PathThatCannotHoldAFileGivesAnError) {
    fs::create_directories(dir.File("a directory"));
    WriteBytes(dir.File("a file"), "x");
    // The first path is itself a directory, and the second would need a regular file to act as
    // one.
    const std::string cases[] = {dir.File("a directory"), dir.File("a file") + "/store.db", ""};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        SqliteKeyValueStore::OpenResult result = SqliteKeyValueStore::Open(path);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.empty());
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    }
    // The file standing where a directory was needed must not have been replaced or changed.
    EXPECT_EQ(ReadBytes(dir.File("a file")), "x");
}

}  // namespace
}  // namespace engine
